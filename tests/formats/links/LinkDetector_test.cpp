#include "formats/links/LinkDetector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Value.h"
#include "support/JsonLines.h"

namespace korvane {
namespace {

using Found = std::vector<NSTextCheckingResult>;

Found matches(std::string_view text) { return LinkDetector().matchesInString(text); }

/// The links as "characters" where the URL is the same, else "characters -> URL".
std::vector<std::string> shown(std::string_view text) {
  std::vector<std::string> links;
  for (const NSTextCheckingResult& match : matches(text)) {
    const std::string characters(text.substr(match.location, match.length));
    const std::string& url = match.url.absoluteString();
    links.push_back(characters == url ? url : characters + " -> " + url);
  }
  return links;
}

struct Row {
  std::string text;
  std::vector<std::string> links;
};

void check(const std::vector<Row>& rows) {
  for (const Row& row : rows) EXPECT_EQ(shown(row.text), row.links) << row.text;
}

// Every row names its class, a text and the links of it, as shown() tells them.
TEST(LinkDetector, Table) {
  std::map<std::string, int> rowsOf;
  for (const Value& row : testing::readJsonLines("links.jsonl")) {
    ++rowsOf[std::string(row.objectForKey("class").text())];
    const Value text = row.objectForKey("text");
    std::vector<std::string> links;
    for (const Value& link : row.objectForKey("links").list()) links.emplace_back(link.text());
    EXPECT_EQ(shown(text.text()), links) << text.text();
  }
  const std::map<std::string, int> expected = {{"angles", 94},     {"bare", 198},
                                               {"ends", 294},      {"hosts", 259},
                                               {"mailboxes", 227}, {"schemes", 252}};
  EXPECT_EQ(rowsOf, expected);
}

TEST(LinkDetector, Schemes) {
  check({
      {"", {}},
      {"no links at all", {}},
      {"http://a.example", {"http://a.example"}},
      {"see https://a.example/b?c=d#e now", {"https://a.example/b?c=d#e"}},
      {"ftp://files.example/pub/", {"ftp://files.example/pub/"}},
      {"HTTP://A.EXAMPLE/X", {"HTTP://A.EXAMPLE/X"}},
      {"file:///tmp/x", {"file:///tmp/x"}},
      {"file://host/share/a.txt", {"file://host/share/a.txt"}},
      {"file:/tmp/x", {"file:/tmp/x"}},
      {"file: /tmp/x", {}},
      {"mailto:a@b.c", {"mailto:a@b.c"}},
      {"mailto:a@b.c?subject=x&body=y", {"mailto:a@b.c?subject=x&body=y"}},
      {"mailto:a@b.example,c@d.example", {"mailto:a@b.example,c@d.example"}},
      {"mailto:?subject=x", {"mailto:?subject=x"}},
      {"mailto:joe", {}},
      {"mailto: joe", {}},
      {"hotmailto:x y", {}},
      {"tel:+39-02-1234", {"tel:+39-02-1234"}},
      {"(tel:112)", {"tel:112"}},
      {"tel:(02)1234", {"tel:(02)1234"}},
      {"Tel: 112, hotel:12", {}},
      {"korvane://compose?subject=a%20b", {"korvane://compose?subject=a%20b"}},
      {"word://anything", {"word://anything"}},
      {"git+ssh://git@host.example/repo.git", {"git+ssh://git@host.example/repo.git"}},
      {"com.example.app://open/1", {"com.example.app://open/1"}},
      {"ssh://[::1]:22/x", {"ssh://[::1]:22/x"}},
      {"javascript://%0aalert(1) data://x vbscript://x", {}},
      {"http:// https:/// ftp://. word://! ://x :://", {}},
      {"http:a.txt", {}},
      {"C://temp", {}},
      {"see...http://a.example", {"http://a.example"}},
      {"x123://host 123http://a.example", {"x123://host", "http://a.example"}},
  });
}

TEST(LinkDetector, HostsPortsAndUsers) {
  check({
      {"http://localhost:8080/x", {"http://localhost:8080/x"}},
      {"localhost:8080 localhost", {}},
      {"http://127.0.0.1/", {"http://127.0.0.1/"}},
      {"127.0.0.1 192.168.0.1:80", {}},
      {"http://[::1]/x and http://[2001:db8::1]:80", {"http://[::1]/x", "http://[2001:db8::1]:80"}},
      {"http://[x]/ http://[/", {}},
      {"http://user:secret@a.example/", {"http://user:secret@a.example/"}},
      {"http://a.example:65535/ http://a.example:65536/", {"http://a.example:65535/"}},
      {"http://a.example: http://a.example:x", {"http://a.example"}},
      {"http://a.example./x http://a.example.", {"http://a.example./x", "http://a.example"}},
      {"http://a_b.example/", {"http://a_b.example/"}},
      {"http://a..example", {}},
      {"http://-a.example", {}},
      {"http://a.example,http://b.example", {"http://a.example", "http://b.example"}},
      {"http://" + std::string(63, 'a') + ".example",
       {"http://" + std::string(63, 'a') + ".example"}},
      {"http://" + std::string(64, 'a') + ".example", {}},
  });
}

TEST(LinkDetector, BareHosts) {
  check({
      {"www.a.example", {"www.a.example -> http://www.a.example"}},
      {"WWW.A.EXAMPLE/x", {"WWW.A.EXAMPLE/x -> http://WWW.A.EXAMPLE/x"}},
      {"www.a.example:81/?q", {"www.a.example:81/?q -> http://www.a.example:81/?q"}},
      {"www. www.a www.1.2 www.txt", {}},
      {"a.com", {"a.com -> http://a.com"}},
      {"Buy at shop.a.co.uk/x(y).", {"shop.a.co.uk/x(y) -> http://shop.a.co.uk/x(y)"}},
      {"gov.uk, a.org; b.de!",
       {"gov.uk -> http://gov.uk", "a.org -> http://a.org", "b.de -> http://b.de"}},
      {"(a.com) \"b.com\" 'c.com' [d.com] <e.com>",
       {"a.com -> http://a.com", "b.com -> http://b.com", "c.com -> http://c.com",
        "d.com -> http://d.com", "e.com -> http://e.com"}},
      {"- a.com\n-b.com", {"a.com -> http://a.com", "b.com -> http://b.com"}},
      {"see...a.com...", {"a.com -> http://a.com"}},
      {"a.com:8080 a.com:x", {"a.com:8080 -> http://a.com:8080"}},
      {"a.com?q=1 a.com? a.com/",
       {"a.com?q=1 -> http://a.com?q=1", "a.com -> http://a.com", "a.com/ -> http://a.com/"}},
      {"163.com", {"163.com -> http://163.com"}},
      {"a.example b.invalid c.local", {}},
      {"-.com a-.com -a.b-.com", {}},
      {"foo_bar.com", {}},
      {"src/a.com ~a.com #a.com $a.com", {}},
      {std::string(64, 'a') + ".com", {}},
  });
}

TEST(LinkDetector, NoLinks) {
  check({
      {"v1.2.3, 1.2.3.4, 3.14, 10:30, 10.30", {}},
      {"at 3.am, 10.30.pm, 12.in", {}},
      {"a.txt b.tar.gz report.pdf x.docx", {}},
      {"README.md setup.py main.rs build.sh Main.java a.zip clip.mov", {}},
      {"src/main.rs C:\\x\\y.com \\\\host\\a.com", {}},
      {"e.g. i.e. etc. U.S. a.m. p.m. Mr.Smith", {}},
      {"foo.bar.baz object.method() array[0].x", {}},
      {"The end.It was done.So be it", {}},
      {". .. ... .a a. .com @ @@ : ::", {}},
      {"std::string a::b key:value", {}},
  });
  // The same endings with more of an address around them.
  check({
      {"www.a.md", {"www.a.md -> http://www.a.md"}},
      {"a.md/news", {"a.md/news -> http://a.md/news"}},
      {"http://README.md", {"http://README.md"}},
  });
}

TEST(LinkDetector, MailAddresses) {
  check({
      {"a@b.example", {"a@b.example -> mailto:a@b.example"}},
      {"<joe.doe+tag@mail.a.org>, more",
       {"joe.doe+tag@mail.a.org -> mailto:joe.doe+tag@mail.a.org"}},
      // Parts of the local part that could be hosts.
      {"joe.name+tag@a.org", {"joe.name+tag@a.org -> mailto:joe.name+tag@a.org"}},
      {"jo.de_x@a.org a.com&b.com@c.org 'joe.com'",
       {"jo.de_x@a.org -> mailto:jo.de_x@a.org", "a.com&b.com@c.org -> mailto:a.com&b.com@c.org",
        "joe.com -> http://joe.com"}},
      {"joe.name+tag@ a.org", {"a.org -> http://a.org"}},
      {"o'brien@a.org 'joe@a.org'",
       {"o'brien@a.org -> mailto:o'brien@a.org", "joe@a.org -> mailto:joe@a.org"}},
      {"joe@a.org's", {"joe@a.org -> mailto:joe@a.org"}},
      {"joe@a.org:", {"joe@a.org -> mailto:joe@a.org"}},
      {"joe@a.org;jane@b.org",
       {"joe@a.org -> mailto:joe@a.org", "jane@b.org -> mailto:jane@b.org"}},
      {"100%x@a.org", {"100%x@a.org -> mailto:100%25x@a.org"}},
      {"joe@localhost joe@1.2.3.4 joe@b.c @b.org joe.@b.org joe@", {}},
      {"@user@social.example", {}},
      {"icon@2x.png", {}},
      {"a@b.org@c.org", {}},
      {std::string(64, 'a') + "@b.org",
       {std::string(64, 'a') + "@b.org -> mailto:" + std::string(64, 'a') + "@b.org"}},
      {std::string(65, 'a') + "@b.org", {}},
  });
}

TEST(LinkDetector, WhatStaysOutside) {
  check({
      {"http://a.example/x. http://a.example/x, http://a.example/x; http://a.example/x!?",
       {"http://a.example/x", "http://a.example/x", "http://a.example/x", "http://a.example/x"}},
      {"http://a.example/x... http://a.example/x:", {"http://a.example/x", "http://a.example/x"}},
      {"(see http://a.example/x_(y))", {"http://a.example/x_(y)"}},
      {"(see http://a.example/x_(y)).", {"http://a.example/x_(y)"}},
      {"(http://a.example/x), and", {"http://a.example/x"}},
      {"http://a.example/x)y", {"http://a.example/x"}},
      {"http://a.example/x(y", {"http://a.example/x"}},
      {"http://a.example/x((y)", {"http://a.example/x"}},
      {"[http://a.example/x]", {"http://a.example/x"}},
      {"{http://a.example/x}", {"http://a.example/x"}},
      {"[text](http://a.example/x)", {"http://a.example/x"}},
      {"[url]http://a.example/x[/url]", {"http://a.example/x"}},
      {"http://a.example/?a[0]=1", {"http://a.example/?a[0]=1 -> http://a.example/?a%5B0%5D=1"}},
      {"http://a.example/u/{id}/x", {"http://a.example/u/{id}/x -> http://a.example/u/%7Bid%7D/x"}},
      {"<http://a.example/x>", {"http://a.example/x"}},
      {"\"http://a.example/x\"", {"http://a.example/x"}},
      {"'http://a.example/x'", {"http://a.example/x"}},
      {"'http://a.example/x','http://b.example/y'", {"http://a.example/x", "http://b.example/y"}},
      {"http://a.example/o'reilly", {"http://a.example/o'reilly"}},
      {"http://a.example/?q='x'", {"http://a.example/?q='x'"}},
      {"*http://a.example/x* _http://a.example/x_ ~http://a.example/x~",
       {"http://a.example/x", "http://a.example/x", "http://a.example/x"}},
      {"http://a.example/x_", {"http://a.example/x_"}},
      {"http://a.example/x|y http://a.example/x`y http://a.example/x^y http://a.example/x\\y",
       {"http://a.example/x|y -> http://a.example/x%7Cy", "http://a.example/x",
        "http://a.example/x^y -> http://a.example/x%5Ey", "http://a.example/x"}},
      {"http://a.example/a,b;c:d!e", {"http://a.example/a,b;c:d!e"}},
      {"http://a.example/?a=1&amp;b=2", {"http://a.example/?a=1&amp;b=2"}},
      {"http://a.example/100% http://a.example/%zz http://a.example/%20",
       {"http://a.example/100% -> http://a.example/100%25",
        "http://a.example/%zz -> http://a.example/%25zz", "http://a.example/%20"}},
      {"http://a.example/#a#b", {"http://a.example/#a#b -> http://a.example/#a%23b"}},
  });
}

TEST(LinkDetector, Markup) {
  check({
      {"see http://a.example<br>next", {"http://a.example"}},
      {"a.com<br>b.org/x<br>joe@a.org<br>tel:112<br>",
       {"a.com -> http://a.com", "b.org/x -> http://b.org/x", "joe@a.org -> mailto:joe@a.org",
        "tel:112"}},
      {"<a href='http://a.example/x'>http://a.example/x</a>",
       {"http://a.example/x", "http://a.example/x"}},
      {"<a href=\"http://a.example/x\">x</a>", {"http://a.example/x"}},
  });
}

TEST(LinkDetector, OtherScripts) {
  check({
      {"http://bücher.example/", {"http://bücher.example/ -> http://xn--bcher-kva.example/"}},
      {"http://пример.рф/путь",
       {"http://пример.рф/путь -> "
        "http://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C"}},
      {"пример.рф", {"пример.рф -> http://xn--e1afmkfd.xn--p1ai"}},
      {"www.bücher.de", {"www.bücher.de -> http://www.xn--bcher-kva.de"}},
      {"http://straße.de", {"http://straße.de -> http://xn--strae-oqa.de"}},
      {"jörg@bücher.de", {"jörg@bücher.de -> mailto:j%C3%B6rg@xn--bcher-kva.de"}},
      {"http://a.example/中文/é",
       {"http://a.example/中文/é -> "
        "http://a.example/%E4%B8%AD%E6%96%87/%C3%A9"}},
      {"http://a.example/x。 （http://a.example/y） 「http://a.example/z」、",
       {"http://a.example/x", "http://a.example/y", "http://a.example/z"}},
      {"http://a.example/x！http://a.example/y，http://a.example/z：",
       {"http://a.example/x", "http://a.example/y", "http://a.example/z"}},
      {"“http://a.example/x” «http://a.example/y» http://a.example/z…",
       {"http://a.example/x", "http://a.example/y", "http://a.example/z"}},
      {"请看http://a.com/x 或www.a.com。", {"http://a.com/x", "www.a.com -> http://www.a.com"}},
      {"访问a.com或b.org查看", {"a.com -> http://a.com", "b.org -> http://b.org"}},
      {"请联系joe@a.org谢谢", {"joe@a.org -> mailto:joe@a.org"}},
      {"http://a.com에서", {"http://a.com"}},
      {"http://a.example/x\u3000y", {"http://a.example/x"}},
      {"http://a.example/☃", {"http://a.example/☃ -> http://a.example/%E2%98%83"}},
      {"→a.com •b.org", {"a.com -> http://a.com", "b.org -> http://b.org"}},
  });
}

TEST(LinkDetector, InvisibleCharactersEndALink) {
  for (const std::string_view space : {"\u00A0", "\u2028", "\u0085", "\x01", "\x1b", "\x7f", "\t",
                                       "\r", "\n", "\uFFFD", "\uE000"}) {
    const std::string text = "http://a.example/x" + std::string(space) + "gpj.exe";
    EXPECT_EQ(shown(text), std::vector<std::string>{"http://a.example/x"}) << text;
    const std::string host = "http://a.example" + std::string(space) + ".b.test";
    EXPECT_EQ(shown(host), std::vector<std::string>{"http://a.example"}) << host;
  }
  for (const std::string_view invisible :
       {"\u200B", "\u200E", "\u200F", "\u202A", "\u202D", "\u202E", "\u2060", "\u2066", "\u2069",
        "\uFEFF", "\u00AD", "\u061C", "\u115F", "\u3164", "\uFE0F"}) {
    const std::string text = "http://a.example/x" + std::string(invisible) + "gpj.exe";
    EXPECT_EQ(shown(text), std::vector<std::string>{"http://a.example/x"}) << text;
    // Programs leave some of them out of a host, which then is another one.
    for (std::string host : {"http://a.com", "www.a.com", "joe@a.com"}) {
      host.append(invisible).append(".b.test");
      EXPECT_EQ(shown(host), std::vector<std::string>{}) << host;
    }
    const std::string last = "http://a.example" + std::string(invisible) + " .b.test";
    EXPECT_EQ(shown(last), std::vector<std::string>{"http://a.example"}) << last;
  }
  check({{std::string("http://a.example/x\0y", 20), {"http://a.example/x"}}});
}

TEST(LinkDetector, InvalidUTF8EndsALink) {
  check({
      {"http://a.example/x\xFFy", {"http://a.example/x"}},
      {"http://a.example/\xC3", {"http://a.example/"}},
      {"\x80http://a.example\xE2\x82", {"http://a.example"}},
      {"\xF0\x9F"
       "a.com",
       {"a.com -> http://a.com"}},
  });
}

TEST(LinkDetector, EveryMatchOfALinkThatRepeats) {
  const std::string text = "http://a.example http://a.example";
  const Found found = matches(text);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].location, 0u);
  EXPECT_EQ(found[0].length, 16u);
  EXPECT_EQ(found[1].location, 17u);
}

std::string repeated(std::string_view piece, std::size_t size) {
  std::string text;
  while (text.size() < size) text += piece;
  return text;
}

// Every text is read a fixed number of times at most, whatever it repeats and however long it is.
TEST(LinkDetector, LinearOnHostileTexts) {
  const std::vector<std::string> pieces = {"a.",
                                           "http://((((",
                                           "@",
                                           "@@@@",
                                           "www.",
                                           "a@",
                                           "a@a@",
                                           ":",
                                           ":::://",
                                           "://",
                                           "a://",
                                           "ab://",
                                           "http://",
                                           "http://a",
                                           "http://a.b/(",
                                           "http://a.b/)",
                                           "http://a.b/()",
                                           "http://a.b/[(",
                                           "'http://a.b/'",
                                           "'http://a.b/()",
                                           "'http://a.b/(x",
                                           "http://a.b/....",
                                           "http://a.b/''",
                                           "http://a:a:",
                                           "http://a@",
                                           "http://[",
                                           "http://[:",
                                           "mailto:",
                                           "mailto:a",
                                           "mailto:a@",
                                           "mailto:a@b.cc,",
                                           "mailto:?",
                                           "tel:",
                                           "tel:+",
                                           "tel:1",
                                           "tel:(",
                                           "file:/",
                                           "file:/(",
                                           "a",
                                           "-",
                                           "a-.",
                                           "-.",
                                           "_",
                                           "a_.",
                                           "a.com",
                                           "a.com或",
                                           "或",
                                           "或a.",
                                           "a.或",
                                           "é",
                                           "é.",
                                           "é@",
                                           "é:",
                                           "xn--a.",
                                           "\xFF",
                                           "\xFF.",
                                           "\xE2\x82",
                                           "ab://!",
                                           "ab://(",
                                           "ab:/",
                                           "x.y@",
                                           "%",
                                           "%.",
                                           "a%@",
                                           "a.com/{",
                                           "a.com/{}",
                                           "a.com/[/",
                                           "a.com:1",
                                           "a.com:99999",
                                           "[",
                                           "]",
                                           "(",
                                           ")",
                                           "{",
                                           "'",
                                           "<",
                                           "http://a.b/<",
                                           "&a.com",
                                           "a..",
                                           "..",
                                           ".@",
                                           ".:",
                                           "a+b://",
                                           "+://",
                                           "1.",
                                           "a.com(",
                                           "a.b+",
                                           "a.com+",
                                           "a.com+x@",
                                           "a.com.",
                                           "com.",
                                           "ａ.",
                                           "。",
                                           "a。"};
  for (const std::string& piece : pieces) {
    for (const std::string& tail : {std::string(), std::string("!"), std::string("@b.com")}) {
      const auto stepsFor = [&](std::size_t size) {
        std::uint64_t steps = 0;
        LinkDetector::matches(repeated(piece, size) + tail, steps);
        return steps;
      };
      constexpr std::size_t size = 1 << 13;
      const std::uint64_t once = stepsFor(size);
      const std::uint64_t fourfold = stepsFor(4 * size);
      EXPECT_LE(fourfold, 64u * 4 * size) << piece << tail;
      EXPECT_LE(fourfold, 6 * once + 4096) << piece << tail;
    }
  }
}

TEST(LinkDetector, AMegabyteOfOneHost) {
  std::uint64_t steps = 0;
  const std::string text = repeated("a.", 1 << 20);
  EXPECT_TRUE(LinkDetector::matches(text, steps).empty());
  EXPECT_LE(steps, 16 * text.size());
}

TEST(LinkDetector, ALongLinkIsOneLink) {
  const std::string text = "korvane://compose?plainBody=" + std::string(1 << 20, 'x');
  EXPECT_EQ(shown(text), std::vector<std::string>{text});
}

TEST(LinkDetector, ThreadsShareADetector) {
  LinkDetector detector;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        const Found found = detector.matchesInString("http://bücher.example, a.com and joe@a.org");
        ASSERT_EQ(found.size(), 3u);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace korvane
