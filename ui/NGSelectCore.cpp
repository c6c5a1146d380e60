/*
 * Decides when the newsgroup picker starts a LoadFileThread and which of its hand-overs reach the
 * view. Each started loader's Generation becomes current_, and ClearList, AddGroupName and
 * ShowListDate act only for that generation, so a replaced loader's late hand-overs are dropped.
 * FormActivate acts at once, or, when an ended loader exists, posts FinishActivate to the GUI
 * thread so that loader's queued hand-overs are carried out first. self_ and a ticket keep that
 * posted task from using a destroyed core or running after LookupNow. listed_ keeps the stamp of
 * the list file from the last start.
 */
#include "ui/NGSelectCore.h"

#include "_H/FileVersion.h"
#include "agent/NewsSearch.h"
#include "platform/WindowServices.h"

const char* const NGSelectCore::DefaultKey = "jobs";

bool NGSelectCore::ListStamp::operator==(const ListStamp& other) const {
    // Two missing files are equal whatever their size and time; a present and a missing one never
    // are.
    if (present != other.present) return false;
    if (!present) return true;
    const platform::LocalTimeFields& a = lastWrite;
    const platform::LocalTimeFields& b = other.lastWrite;
    return size == other.size && a.year == b.year && a.month == b.month && a.day == b.day &&
           a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

NGSelectCore::NGSelectCore(NGSelectView& view)
    : view_(view), self_(std::make_shared<NGSelectCore*>(this)) {
    SetGroupListSink(this);
}

NGSelectCore::~NGSelectCore() {
    // Reset first, so an activation still waiting in the GUI queue does nothing.
    self_.reset();
    if (loader_) {
        loader_->Terminate();
        loader_.reset();
    }
    // The global sink is cleared only while it is still this core, so another picker's
    // installation stays.
    if (&GetGroupListSink() == this) SetGroupListSink(nullptr);
}

std::string NGSelectCore::ListFileDate() {
    FileTime time(NewsSearch::GroupListPath().c_str());
    return time.DateString();
}

NGSelectCore::ListStamp NGSelectCore::CurrentStamp() {
    ListStamp stamp;
    platform::FileEntry entry;
    // A missing or non-regular list file gives a stamp with present false.
    if (platform::StatEntry(NewsSearch::GroupListPath().c_str(), entry, true) &&
        entry.IsRegular()) {
        stamp.present = true;
        stamp.size = entry.size;
        stamp.lastWrite = entry.lastWrite;
    }
    return stamp;
}

void NGSelectCore::FormActivate() {
    if (loader_) {
        if (loader_->IsRunning()) return;
        // An ended loader's last hand-overs may still wait in the queue:
        // decide once they have been carried out.
        if (activationPending_) return;
        activationPending_ = true;
        // Example: an activation posts ticket 3, then LookupNow raises the ticket to 4; the task
        // sees 3 != 4 and returns.
        const std::uint64_t ticket = ++activationTicket_;
        std::weak_ptr<NGSelectCore*> weak = self_;
        platform::Services().PostToGui([weak, ticket]() {
            std::shared_ptr<NGSelectCore*> self = weak.lock();
            if (!self) return;
            NGSelectCore& core = **self;
            if (!core.activationPending_ || ticket != core.activationTicket_) return;
            core.activationPending_ = false;
            core.FinishActivate();
        });
        return;
    }
    FinishActivate();
}

void NGSelectCore::FinishActivate() {
    if (loader_) {
        if (loader_->IsRunning()) return;
        // With the ended loader gone, current_ 0 blocks every hand-over until a new loader starts.
        loader_.reset();
        current_ = 0;
    }
    // Created before the check; when the list is current it is destroyed unused.
    auto fresh = std::make_unique<LoadFileThread>();
    const ListStamp stamp = CurrentStamp();
    if (view_.ListCount() > 0 && view_.ListDateCaption() == ListFileDate() && stamp == listed_)
        return;  // the list is current; the new loader goes unused
    StartLoader(std::move(fresh), stamp);
}

void NGSelectCore::LookupNow(const std::string& key) {
    activationPending_ = false;
    // Invalidates any activation still waiting in the GUI queue.
    ++activationTicket_;
    if (loader_) {
        loader_->Terminate();
        loader_.reset();
    }
    current_ = 0;
    // No loader for such a key; current_ stays 0, so the old loader's queued hand-overs are
    // dropped.
    if (key.empty() || key.find(' ') != std::string::npos) {
        view_.ClearList();
        return;
    }
    auto fresh = std::make_unique<LoadFileThread>();
    fresh->SetFilter(key.c_str());
    StartLoader(std::move(fresh), CurrentStamp());
}

void NGSelectCore::StartLoader(std::unique_ptr<LoadFileThread> loader, const ListStamp& stamp) {
    loader_ = std::move(loader);
    // Set before Resume, so the thread's very first hand-overs already match.
    current_ = loader_->Generation();
    listed_ = stamp;
    loader_->Resume();
}

void NGSelectCore::WaitForLoader() {
    if (loader_) loader_->WaitFor();
}

void NGSelectCore::ClearList(std::uint64_t generation) {
    // current_ 0 means no loader, so a hand-over with generation 0 is never carried out.
    if (generation == current_ && current_ != 0) view_.ClearList();
}

void NGSelectCore::AddGroupName(std::uint64_t generation, const zstring& name) {
    if (generation == current_ && current_ != 0) view_.AddGroupName(name.c_str());
}

void NGSelectCore::ShowListDate(std::uint64_t generation, const zstring& date) {
    if (generation == current_ && current_ != 0) view_.SetListDate(date.c_str());
}
