/*
 * Searches a directory of saved articles in place of a server. Each entry that is a regular,
 * non-temporary file of at most maxArticle bytes is loaded as an article and run through the
 * filter, and each match's node is appended to results. Status callbacks frame the pass as one
 * group named after the directory. A stop request, or reaching filter.maxArticles matches, ends it
 * early.
 */
#include <string>

#include "_H/File.h"
#include "agent/NewsSearch.h"
#include "newsclient/EMail.h"
#include "newsclient/EMailFilter.h"
#include "platform/FileSystem.h"

int NewsSearch::LocalSearch(const zstring& directory, Array<Node, unsigned int>& results,
                            EMailFilter& filter, int append) {
    // With append 0 the results start empty; otherwise matches follow the earlier ones.
    if (append == 0) results.Empty();
    if (!platform::IsDirectory(directory.c_str())) {
        status->OnDirectoryMissing(directory);
        return 0;
    }

    NewsGroup group;
    group.SetName(directory);
    status->OnGroupStart(group);

    unsigned int count = 0;
    std::unique_ptr<Node[]> nodes = ListDirectoryNodes(count, 0, directory.c_str());
    for (unsigned int i = 0; i < count; ++i) {
        const Node& entry = nodes[i];
        const std::string name = entry.name.c_str();
        if (name == "." || name == "..") continue;
        if (status->IsStopRequested()) {
            status->OnAborted();
            break;
        }
        // Every entry except . and .. is tallied, including those later skipped or rejected.
        group.Tally(ArticleThunk());

        zstring path;
        entry.GetFullPath(path, '/');
        EMail article;
        // Only regular files are articles; links and directories are not followed.
        platform::FileEntry kind;
        int loaded = 0;
        const bool regular = platform::StatEntry(path.c_str(), kind, false) && kind.IsRegular();
        // A file larger than any article is not read at all.
        if (regular && kind.size > maxArticle) {
            status->LogText("! Skipped " + std::string(path.c_str()) + ": larger than " +
                                std::to_string(maxArticle) + " bytes.",
                            LogKind::Plain);
            continue;
        }
        // The program's own temporary files are no saved articles.
        if (regular && !platform::IsTemporaryName(name)) loaded = article.Load(path);
        if (!loaded) {
            status->OnArticleRejected(group, article, filter);
            continue;
        }
        status->OnArticleOpened(group, article);
        if (filter.Qualify(article)) {
            status->OnArticleMatched(group, article, filter);
            // Writing at index Count() appends the entry.
            results[results.Count()] = entry;
            // The count is at least 1 after an append, so a maxArticles below 1 sets no limit
            // here.
            if (static_cast<int64_t>(results.Count()) == filter.maxArticles) break;
        } else {
            status->OnArticleRejected(group, article, filter);
        }
    }

    status->OnGroupEnd(group);
    // Returns 1 even after a stop; only a missing directory gives 0.
    return 1;
}
