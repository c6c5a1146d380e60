// The newsgroup picker without its widgets: when a list loader is started,
// replaced or left alone, and which loader's hand-overs reach the list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "agent/AgentHandOvers.h"
#include "agent/LoadFileThread.h"
#include "platform/FileSystem.h"

// The picker's list and date as the form shows them.
class NGSelectView {
public:
    virtual ~NGSelectView() = default;
    virtual int ListCount() const = 0;                // lbNewsGroups
    virtual std::string ListDateCaption() const = 0;  // txtListDate
    virtual void ClearList() = 0;
    virtual void AddGroupName(const std::string& name) = 0;
    virtual void SetListDate(const std::string& date) = 0;
};

class NGSelectCore : public GroupListSink {
public:
    // Installs itself as the group-list sink.
    explicit NGSelectCore(NGSelectView& view);
    // Ends and joins its loader; its hand-overs still queued are dropped.
    ~NGSelectCore() override;
    NGSelectCore(const NGSelectCore&) = delete;
    NGSelectCore& operator=(const NGSelectCore&) = delete;

    // The picker became the active window. A loader still listing is left
    // alone. Otherwise a loader with the default key lists the groups unless
    // the list is current: not empty, showing the list file's date, and the
    // file's modification time and size unchanged since it was listed. When
    // an ended loader exists, this is finished after the hand-overs it
    // posted (posted to the GUI thread).
    void FormActivate();

    // "Lookup Now" with the look-up edit's text: ends the current loader
    // (its hand-overs still queued are dropped), then lists the groups for
    // the key; an empty key, or one with a blank, empties the list.
    void LookupNow(const std::string& key);

    bool LoaderExists() const { return loader_ != nullptr; }
    // The current list loader, or none; owned here.
    LoadFileThread* Loader() const { return loader_.get(); }
    bool LoaderRunning() const { return loader_ && loader_->IsRunning(); }
    // The loader whose hand-overs are carried out; 0 for none.
    std::uint64_t CurrentGeneration() const { return current_; }
    // Waits until the current loader's body has ended.
    void WaitForLoader();

    // The list file's date as the loader shows it, "%02d-%02d-%04d".
    static std::string ListFileDate();

    // Hand-overs of the current loader; those of any other are dropped.
    void ClearList(std::uint64_t generation) override;
    void AddGroupName(std::uint64_t generation, const zstring& name) override;
    void ShowListDate(std::uint64_t generation, const zstring& date) override;

    static const char* const DefaultKey;  // "jobs", the loader's own default
    // F1: the picker has no topic of its own; it belongs to the Search
    // Groups page, whose topic tells of it.
    static constexpr int HelpContext = 120;

private:
    // What tells one list file from another.
    struct ListStamp {
        bool present = false;
        std::uint64_t size = 0;
        platform::LocalTimeFields lastWrite;
        bool operator==(const ListStamp& other) const;
    };
    static ListStamp CurrentStamp();

    void FinishActivate();
    void StartLoader(std::unique_ptr<LoadFileThread> loader, const ListStamp& stamp);

    NGSelectView& view_;
    std::unique_ptr<LoadFileThread> loader_;
    std::uint64_t current_ = 0;
    ListStamp listed_;
    // A deferred activation runs only while its ticket is the latest.
    std::uint64_t activationTicket_ = 0;
    bool activationPending_ = false;
    std::shared_ptr<NGSelectCore*> self_;
};
