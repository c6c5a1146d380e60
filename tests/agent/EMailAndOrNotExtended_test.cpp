/*
 * Checks the and/or/not article filter. Term lines of the form " <must contain> word" are set on
 * an EMailAndOrNotExtended with SetTerms, and Qualify answers 1 or 0 for an EMail. The helpers
 * build plain and list term lines and wrap a body into an article. The tests check several things:
 * one filter gives the same answer for repeated articles, hits reset with each article, a must-not
 * hit ends the scan early, and MIME articles leave their body out. Qualify must also agree with
 * QualifyText run over the article's whole written search text.
 */
#include "agent/EMailAndOrNotExtended.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "agent/SearchData.h"
#include "newsclient/EMail.h"

namespace {

// Builds a one-word term line. For example, Plain(false, "apple") gives " <must not contain>
// apple".
std::string Plain(bool must, const std::string& word) {
    return std::string(" <") + (must ? "must contain" : "must not contain") + "> " + word;
}

// anyWord chooses between an any-of list and an all-of list. SetWords encodes the words into
// d.text, which follows the same qualifier prefix as in Plain.
std::string List(bool must, bool any, const std::vector<std::string>& words) {
    EnhancedSearchData d;
    d.anyWord = any ? 1 : 0;
    Array<n_stream, unsigned int> a;
    for (unsigned int i = 0; i < words.size(); ++i) a[i] = words[i].c_str();
    d.SetWords(a);
    return std::string(" <") + (must ? "must contain" : "must not contain") + "> " + d.text.c_str();
}

// Each line becomes one entry of the zstring array handed to SetTerms, which must accept it.
void SetLines(EMailAndOrNotExtended& f, const std::vector<std::string>& lines) {
    Array<zstring, unsigned int> a;
    for (unsigned int i = 0; i < lines.size(); ++i) a[i] = lines[i].c_str();
    ASSERT_EQ(f.SetTerms(a), 1);
}

// The body starts with a line break, as the tests that fill body by hand also write it.
int QualifyBody(EMailAndOrNotExtended& f, const std::string& body) {
    EMail article;
    article.path = "news.example!not-for-mail";
    article.from = "someone@example.org";
    article.body = ("\r\n" + body).c_str();
    return f.Qualify(article);
}

}  // namespace

TEST(EMailAndOrNotExtended, QualificationTable) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string body;
        int expected;
    };
    // Each case gives the term lines, the body and the expected answer. For example, "no qualifier
    // is must not" shows that a line without a qualifier rejects an article holding the word.
    // "empty word list" shows that an encoded list with no words rejects every article.
    const std::vector<Case> cases = {
        {"must contain, present", {Plain(true, "apple")}, "I like apple pie", 1},
        {"must contain, absent", {Plain(true, "apple")}, "pears only", 0},
        {"must not contain, present", {Plain(false, "apple")}, "an apple a day", 0},
        {"must not contain, absent", {Plain(false, "apple")}, "pears only", 1},
        {"case folds", {Plain(true, "ApPlE")}, "APPLE", 1},
        {"phrase over a line break", {Plain(true, "free software")}, "free  \r\n\tSoftware", 1},
        {"phrase broken", {Plain(true, "free software")}, "free-software", 0},
        {"can contain reads as must", {" <can contain> apple"}, "apple", 1},
        {"no qualifier is must not", {"apple"}, "apple", 0},
        {"no qualifier, absent", {"apple"}, "pear", 1},
        {"any of list, one there", {List(true, true, {"apple", "pear"})}, "ripe pear", 1},
        {"any of list, none", {List(true, true, {"apple", "pear"})}, "kiwi", 0},
        {"all of list, all there", {List(true, false, {"apple", "pear"})}, "pear and apple", 1},
        {"all of list, one missing", {List(true, false, {"apple", "pear"})}, "apple", 0},
        {"must not any, one there", {List(false, true, {"apple", "pear"})}, "pear", 0},
        {"must not any, none", {List(false, true, {"apple", "pear"})}, "kiwi", 1},
        {"must not all, all there", {List(false, false, {"apple", "pear"})}, "apple pear", 0},
        {"must not all, one there", {List(false, false, {"apple", "pear"})}, "apple", 1},
        {"two musts, one there", {Plain(true, "apple"), Plain(true, "pie")}, "apple", 0},
        {"two musts, both", {Plain(true, "apple"), Plain(true, "pie")}, "pie of apple", 1},
        {"must and must not", {Plain(true, "apple"), Plain(false, "spam")}, "apple spam", 0},
        {"must and must not, clean", {Plain(true, "apple"), Plain(false, "spam")}, "apple", 1},
        {"empty word must", {" <must contain> "}, "x", 1},
        {"empty word must not", {" <must not contain> "}, "x", 0},
        {"empty word list", {" <must contain> ENHANCE()\t0 \v+-"}, "anything", 0},
        {"empty list rejects with others",
         {Plain(true, "a"), " <must contain> ENHANCE()\t0 \v+-"},
         "a",
         0},
        {"no lines", {}, "anything", 1},
        {"high bytes match themselves", {Plain(true, "caf\xE9")}, "CAF\xE9 au lait", 1},
        {"high bytes are not folded", {Plain(true, "\xC9t\xE9")}, "\xE9t\xE9", 0},
        {"0xFF never matches", {Plain(true, "a\xFF")}, "a\xFF", 0},
    };
    // Each case builds a fresh filter, so terms from earlier cases cannot leak in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EMailAndOrNotExtended f;
        SetLines(f, c.lines);
        EXPECT_EQ(QualifyBody(f, c.body), c.expected);
        // The filter is reused for many articles: a second article gives the same.
        EXPECT_EQ(QualifyBody(f, c.body), c.expected);
    }
}

// Each of the first two articles holds only one of the two musts, so both fail. If the apple hit
// from the first article carried over, the pie article would pass.
TEST(EMailAndOrNotExtended, HitsOfOneArticleDoNotCarryOver) {
    EMailAndOrNotExtended f;
    SetLines(f, {Plain(true, "apple"), Plain(true, "pie")});
    EXPECT_EQ(QualifyBody(f, "apple"), 0);
    EXPECT_EQ(QualifyBody(f, "pie"), 0);
    EXPECT_EQ(QualifyBody(f, "apple pie"), 1);
    EXPECT_EQ(QualifyBody(f, "nothing"), 0);
}

TEST(EMailAndOrNotExtended, HeadersAreScannedButMimeBodiesAreNot) {
    EMailAndOrNotExtended f;
    SetLines(f, {Plain(true, "apple")});

    EMail plain;
    plain.subject = "fruit";
    plain.body = "\r\nan apple";
    EXPECT_EQ(f.Qualify(plain), 1);

    EMail mime = plain;
    mime.mimeVersion = "1.0";
    mime.contentType = "text/plain; apple";  // never part of the search text
    // Once MIME-Version is set, the body's "an apple" no longer qualifies, and the word in the
    // content type does not either. Only a subject holding the word brings the answer back to 1.
    EXPECT_EQ(f.Qualify(mime), 0);

    mime.subject = "Apple harvest";
    EXPECT_EQ(f.Qualify(mime), 1);

    EMail other;
    // A word found only in the other headers is enough to qualify.
    other.otherHeaders = "X-Fruit: apple";
    EXPECT_EQ(f.Qualify(other), 1);
}

TEST(EMailAndOrNotExtended, MustNotHitStopsTheScan) {
    EMailAndOrNotExtended f;
    SetLines(f, {Plain(true, "later"), Plain(false, "spam")});
    // anyHit tells, for each term, whether it was seen before the scan ended.
    EXPECT_EQ(QualifyBody(f, "spam first, later words"), 0);
    // The scan ended at "spam": the must-contain word after it was never seen.
    EXPECT_EQ(f.terms[0].anyHit, 0);
    EXPECT_EQ(f.terms[1].anyHit, 1);

    // A must-not list of all words cannot end the scan early.
    EMailAndOrNotExtended g;
    // With an all-of must-not list, "spam" alone does not reject the article, so the scan goes on
    // and reaches "later".
    SetLines(g, {Plain(true, "later"), List(false, false, {"spam", "eggs"})});
    EXPECT_EQ(QualifyBody(g, "spam first, later words"), 1);
    EXPECT_EQ(g.terms[0].anyHit, 1);
}

TEST(EMailAndOrNotExtended, LongWordListsAreNotCutAtAThousand) {
    std::vector<std::string> words;
    for (int i = 0; i < 2000; ++i) {
        char w[16];
        std::snprintf(w, sizeof w, "w%04dz", i);
        words.push_back(w);
    }
    std::string all;
    for (const std::string& w : words) all += w + " ";

    EMailAndOrNotExtended any;
    // A second term after the long list: with ids of term * 1000 + word, word
    // 1000 of the first term would be taken for word 0 of the second.
    SetLines(any, {List(true, true, words), Plain(false, "zzz")});
    // Words 1000 and 1999 of the any-of list still match, so the list is read past its thousandth
    // entry.
    EXPECT_EQ(QualifyBody(any, "only w1000z here"), 1);
    EXPECT_EQ(QualifyBody(any, "only w1999z here"), 1);
    EXPECT_EQ(QualifyBody(any, "nothing here"), 0);

    EMailAndOrNotExtended every;
    SetLines(every, {List(true, false, words)});
    EXPECT_EQ(QualifyBody(every, all), 1);
    std::string missing = all;
    // Removing the six characters of "w1500z" leaves 1999 of the 2000 words, which breaks the
    // all-of list.
    missing.erase(missing.find("w1500z"), 6);
    EXPECT_EQ(QualifyBody(every, missing), 0);
}

TEST(EMailAndOrNotExtended, SetTermsReplacesTheTerms) {
    EMailAndOrNotExtended f;
    SetLines(f, {Plain(true, "apple")});
    EXPECT_EQ(QualifyBody(f, "apple"), 1);
    SetLines(f, {Plain(false, "apple")});
    EXPECT_EQ(f.terms.Count(), 1u);
    EXPECT_EQ(QualifyBody(f, "apple"), 0);
    // SetMode answers 1 and keeps the mode it was given.
    EXPECT_EQ(f.SetMode(SearchRange), 1);
    EXPECT_EQ(f.mode, SearchRange);
}

TEST(EMailAndOrNotExtended, AcceptAllFilterTakesEveryArticle) {
    // The filter of the download types.
    EMailFilter all;
    // The base filter qualifies both an empty article and one whose body is "spam".
    EMail empty, spam;
    spam.body = "\r\nspam";
    EXPECT_EQ(all.Qualify(empty), 1);
    EXPECT_EQ(all.Qualify(spam), 1);
}

// Qualify scans the head and the body apart; it must agree with one scan of
// the whole search text, also for phrases across the head's end and runs of
// white space of any length there.
TEST(EMailAndOrNotExtended, QualifyAgreesWithOneScanOfTheSearchText) {
    const std::vector<std::vector<std::string>> filters = {
        {Plain(true, "0 body")},
        {Plain(true, "shapes 0 0 body")},
        {Plain(false, "0 0 x")},
        {Plain(true, "words here")},
        {List(true, true, {"zz", "0 start", "x"}), Plain(false, "never")},
        {List(true, false, {"ab", "b c"})},
        {Plain(true, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 body")},
    };
    const char* pieces[] = {"body",  " ",  "\r\n", "\t",           "x",     "0", "words", "here",
                            "start", "ab", "b c",  "\r\n\r\n\r\n", "     ", "zz"};
    // A fixed seed makes the linear congruential generator give the same articles on every run.
    // next returns the 15 bits above the low 16 of each new seed.
    unsigned seed = 12345;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    int agreed = 0, qualified = 0;
    for (const auto& lines : filters) {
        EMailAndOrNotExtended f;
        SetLines(f, lines);
        for (int round = 0; round < 150; ++round) {
            EMail article;
            // The subject is empty when round % 3 is 0, MIME-Version is set on every fifth round,
            // and every seventh round gets up to 2999 leading spaces before the body.
            article.subject = round % 3 ? "Shapes" : "";
            if (round % 5 == 0) article.mimeVersion = "1.0";
            std::string body;
            const int count = static_cast<int>(next() % 40);
            for (int k = 0; k < count; ++k)
                body += pieces[next() % (sizeof pieces / sizeof *pieces)];
            if (round % 7 == 0) body = std::string(next() % 3000, ' ') + body;
            article.body = body.c_str();
            // The expected answer comes from QualifyText over the full text that write_search_text
            // produces. Qualify, which scans the head and the body apart, must match it.
            std::ostringstream whole;
            article.write_search_text(whole);
            const std::string text = whole.str();
            const int want = f.QualifyText(text.c_str(), static_cast<unsigned int>(text.size()));
            EXPECT_EQ(f.Qualify(article), want) << testing::PrintToString(text);
            ++agreed;
            qualified += want;
        }
    }
    // Seven filters times 150 rounds gives 1050 checks. Requiring the qualified count to lie
    // strictly between 0 and that total shows the random articles produce both answers.
    EXPECT_EQ(agreed, 7 * 150);
    EXPECT_GT(qualified, 0);
    EXPECT_LT(qualified, agreed);
}
