/*
 * Holds the program settings and the search schedule and stores them in one file: a FileVersion
 * header, then the body that write produces and read takes back in the same order. The logon
 * password passes through PasswordVault, keyed on the settings file's directory. The schedule
 * steps as NextSearchFile hands out the current file and marks it taken, Advance moves past it,
 * and Reset or Arm start again from the first file.
 */
#include "agent/ioSetupInfo.h"

#include "_H/ByteOrder.h"

#include <sstream>
#include <string>

#include "_H/Registry.h"
#include "agent/PasswordVault.h"
#include "platform/Directories.h"
#include "platform/FileSystem.h"
#include "platform/WindowServices.h"

const char* const ioSetupInfo::FileName = "QMS_HX.zYz";
const char* const ioSetupInfo::KindName = "Harvox";
const char* const ioSetupInfo::PlaceholderHost = "localhost";

std::unique_ptr<ioSetupInfo> SetupInfo;

namespace {

// Reads nothing once the stream has failed, so a chain of && calls stops at the first bad field.
bool ReadText(std::istream& is, zstring& field) {
    if (!is) return false;
    field.read_stream(is);
    return static_cast<bool>(is);
}

}  // namespace

// --- ScheduledExecutionInfo ---------------------------------------------

ScheduledExecutionInfo::ScheduledExecutionInfo()
    : nextRun(Now()), interval(0), fileIndex(0), state(Idle), taken(0) {}

ScheduledExecutionInfo::~ScheduledExecutionInfo() {}

time_t ScheduledExecutionInfo::Now() { return platform::Services().Now(); }

time_t ScheduledExecutionInfo::StartTime() { return start.AsTime_t(); }

// The next run is set straight from the start, without UpdateNextRun, so it may lie in the past.
void ScheduledExecutionInfo::SetStartTime(const StdDateTime& when) {
    start.Assign(when);
    nextRun = StartTime();
}

void ScheduledExecutionInfo::UpdateNextRun() {
    time_t now = Now();
    // Only a past time moves: with interval 30 it becomes now plus 1800 seconds; a zero or
    // negative interval makes it now.
    if (nextRun < now) nextRun = now + static_cast<time_t>(60) * (interval > 0 ? interval : 0);
}

void ScheduledExecutionInfo::Reset() {
    state = Idle;
    fileIndex = 0;
    taken = 0;
    nextRun = StartTime();
    UpdateNextRun();
}

void ScheduledExecutionInfo::Arm() {
    Reset();
    UpdateNextRun();
    state = Armed;
    if (nextRun == 0) {
        nextRun = StartTime();
        UpdateNextRun();
    }
}

void ScheduledExecutionInfo::Advance() {
    // Without a file handed out by NextSearchFile there is nothing to step past. Example: with
    // three files, index 2 moves to 3, so a repeating schedule re-arms at file 0 and one with no
    // repeat goes idle.
    if (taken != 1) return;
    ++fileIndex;
    taken = 0;
    if (fileIndex < searchFiles.Count()) {
        nextRun = StartTime();
        UpdateNextRun();
        state = Armed;
    } else if (interval != 0) {
        Arm();
    } else {
        Reset();
    }
}

int ScheduledExecutionInfo::NextSearchFile(zstring& path) {
    state = Running;
    if (searchFiles.Count() == 0) {
        Reset();
        return 0;
    }
    // Past the last file a repeating schedule restarts through Arm, which sets the index back to
    // 0, so the first file is handed out.
    if (fileIndex >= searchFiles.Count()) {
        if (interval == 0) {
            Reset();
            path = "";
            return 0;
        }
        Arm();
    }
    path = searchFiles[fileIndex];
    taken = 1;
    return 1;
}

// --- ioSetupInfo ---------------------------------------------------------

ioSetupInfo::ioSetupInfo(const char* editionLabel, double version)
    : notebookPage(3), messageLevel(1), appendLogs(0), passwordStored_(1) {
    schedule.state = ScheduledExecutionInfo::Idle;
    schedule.interval = 0;
    schedule.nextRun = ScheduledExecutionInfo::Now();
    header.SetName(KindName);
    header.SetDate(editionLabel);
    header.SetVersion(version);
    SetDefaults();
}

ioSetupInfo::~ioSetupInfo() {}

void ioSetupInfo::SetDefaults() {
    zstring server;
    if (Registry().GetDefaultNewsServer(server) && !server.is_null())
        host = server;
    else
        host = PlaceholderHost;

    maxArticles = "400";
    port = "119";
    messageLevel = 1;
    notebookPage = 3;
    appendLogs = 0;

    std::string temp;
    platform::TempDirectory(temp);
    // The slash is added only when missing, so "/tmp" and "/tmp/" both give "/tmp/NEWS"; an empty
    // result gives "/NEWS".
    if (temp.empty() || temp.back() != '/') temp += '/';
    resultDirectory = (temp + "NEWS").c_str();

    resultExtension = ".TXT";

    std::string config;
    platform::ConfigDirectory(config);
    if (config.empty() || config.back() != '/') config += '/';
    settingsPath = (config + FileName).c_str();
}

zstring ioSetupInfo::KeyDirectory() const {
    // Examples: "/home/u/cfg/F" gives "/home/u/cfg", "/F" gives "/", and a bare file name gives
    // ".".
    unsigned int slash = settingsPath.rfind('/');
    if (slash == zstring::npos) return zstring(".");
    if (slash == 0) return zstring("/");
    return settingsPath.substr(0, slash);
}

int ioSetupInfo::IsLogonCaptureOn() const {
    return logonOptions.length() >= 3 && logonOptions[2] == '+' ? 1 : 0;
}

// The order of the fields here is the file format; read must follow it step for step.
std::ostream& ioSetupInfo::write(std::ostream& os) {
    host.write_stream(os);
    resultDirectory.write_stream(os);
    maxArticles.write_stream(os);
    port.write_stream(os);
    WriteInt32(os, appendLogs);
    WriteInt32(os, messageLevel);
    WriteInt32(os, notebookPage);
    logonUser.write_stream(os);
    if (!os) return os;

    // The password is stored sealed; without a usable key it is left out.
    zstring stored;
    // Reset on every write, so PasswordStored reflects only the latest write; a null password
    // writes an empty field and still counts as stored.
    passwordStored_ = 1;
    if (!logonPassword.is_null()) {
        std::string sealed;
        if (PasswordVault(KeyDirectory().c_str()).Protect(logonPassword.c_str(), sealed))
            stored = sealed.c_str();
        else
            passwordStored_ = 0;
    }
    stored.write_stream(os);
    if (!os) return os;
    logonOptions.write_stream(os);
    if (!os) return os;

    resultExtension.write_stream(os);
    schedule.searchFiles.write(os);
    WriteInt32(os, schedule.interval);
    os.put(static_cast<char>(schedule.state));
    schedule.start.write(os);
    WriteInt32(os, static_cast<int32_t>(schedule.fileIndex));
    WriteInt32(os, schedule.taken);
    return os;
}

std::istream& ioSetupInfo::read(std::istream& is) {
    bool ok = ReadText(is, host) && ReadText(is, resultDirectory) && ReadText(is, maxArticles) &&
              ReadText(is, port) && ReadInt32(is, appendLogs) && ReadInt32(is, messageLevel) &&
              ReadInt32(is, notebookPage) && ReadText(is, logonUser);
    // Both are corrected even when reading failed: a level of 5 becomes 1, a page of -1 becomes 3.
    if (messageLevel < 1 || messageLevel > 3) messageLevel = 1;
    if (notebookPage < 0 || notebookPage > 3) notebookPage = 3;
    if (!ok) {
        logonUser = "";
        logonPassword = "";
        logonOptions = "";
    } else {
        zstring stored;
        ok = ReadText(is, stored);
        std::string plain;
        // When the stored field could not be read, plain stays empty and the password is cleared.
        if (ok) PasswordVault(KeyDirectory().c_str()).Reveal(stored.c_str(), plain);
        logonPassword = plain.c_str();
        ok = ok && ReadText(is, logonOptions) && ReadText(is, resultExtension);
        if (ok) {
            ok = static_cast<bool>(schedule.searchFiles.read(is)) &&
                 ReadInt32(is, schedule.interval);
            if (schedule.interval < 0) schedule.interval = 0;
            char state = 0;
            if (ok && is.get(state)) {
                unsigned char s = static_cast<unsigned char>(state);
                // A byte above Running, such as 7, reads as Idle.
                schedule.state = s <= ScheduledExecutionInfo::Running ? s : 0;
            } else {
                ok = false;
            }
            if (ok) ok = static_cast<bool>(schedule.start.read(is));
            int32_t index = static_cast<int32_t>(schedule.fileIndex);
            if (ok && ReadInt32(is, index))
                schedule.fileIndex = static_cast<uint32_t>(index);
            else
                ok = false;
            if (ok) ReadInt32(is, schedule.taken);
        }
    }
    // nextRun is not in the file: it comes from the start time when zero and, if that lies in the
    // past, becomes now plus interval minutes.
    if (schedule.nextRun == 0) schedule.nextRun = schedule.StartTime();
    if (schedule.nextRun < ScheduledExecutionInfo::Now()) {
        schedule.nextRun =
            ScheduledExecutionInfo::Now() + static_cast<time_t>(60) * schedule.interval;
    }
    return is;
}

int ioSetupInfo::Save() {
    std::ostringstream os(std::ios::binary);
    header.write(os);
    if (os) write(os);
    if (!os) return 0;
    // Written with owner-only permissions in one call from the buffer; a file written whole still
    // returns 0 when the password could not be sealed.
    if (!platform::SaveWholeFile(settingsPath.c_str(), os.str(), {.mode = 0600})) return 0;
    return passwordStored_;
}

int ioSetupInfo::Load() {
    platform::FileStream in(platform::OpenForReading(settingsPath.c_str()));
    if (!in.is_open() || !in) return 0;
    FileVersion found;
    // Unlike the search file, the header found in the file replaces this one.
    if (!found.ReadAndCheck(in)) return 0;
    if (!in) return 0;
    header = found;
    read(in);
    return in ? 1 : 0;
}

ioSetupInfo& CreateSetupInfo() {
    // Later calls return the existing object unchanged.
    if (!SetupInfo) SetupInfo.reset(new ioSetupInfo("Quenbarrow Edition", 1.0));
    return *SetupInfo;
}

void DestroySetupInfo() { SetupInfo.reset(); }
