/*
 * Checks a new EMailFilter's defaults (mode 3, extension ".TXT", maxArticles -1), that it
 * qualifies both an empty article and one with a subject, and that SetMode(0) takes effect.
 */
#include "newsclient/EMailFilter.h"

#include <gtest/gtest.h>

#include "newsclient/EMail.h"

namespace {

TEST(EMailFilter, DefaultsAcceptEveryArticle) {
    EMailFilter filter;
    EXPECT_EQ(filter.mode, 3);
    EXPECT_STREQ(filter.extension.c_str(), ".TXT");
    EXPECT_EQ(filter.maxArticles, -1);
    EMail empty;
    EXPECT_EQ(filter.Qualify(empty), 1);
    EXPECT_EQ(filter.SetMode(0), 1);
    EXPECT_EQ(filter.mode, 0);

    // Through the interface, as the agent holds it.
    EMailFilter* base = &filter;
    EMail article;
    article.subject = "anything";
    EXPECT_EQ(base->Qualify(article), 1);
}

}  // namespace
