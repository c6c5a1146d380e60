// The program's settings and the schedule of saved searches, with the
// settings file "QMS_HX.zYz" in the configuration directory.
#pragma once

#include <cstdint>
#include <ctime>
#include <istream>
#include <memory>
#include <ostream>

#include "_H/FileVersion.h"
#include "_H/StdDateTime.h"
#include "_H/array"
#include "_H/zstring.h"

// The schedule record: a list of search files run in turn from a start time,
// repeated every `interval` minutes. Times come from the platform's clock.
class ScheduledExecutionInfo {
public:
    enum { Idle = 0, Armed = 1, Running = 2 };

    StdDateTime start;                          // first run date and time
    time_t nextRun;                             // when the next run is due; not stored
    int32_t interval;                           // minutes; 0: no repeat
    uint32_t fileIndex;                         // the current search file
    unsigned char state;                        // Idle, Armed or Running
    int32_t taken;                              // 1 once the current file was handed out
    Array<n_stream, unsigned int> searchFiles;  // full paths of ".sea" files

    ScheduledExecutionInfo();
    ScheduledExecutionInfo(const ScheduledExecutionInfo&) = default;
    ScheduledExecutionInfo& operator=(const ScheduledExecutionInfo&) = default;
    virtual ~ScheduledExecutionInfo();

    virtual void SetStartTime(const StdDateTime& when);

    // Next run := now + interval when it lies in the past.
    void UpdateNextRun();
    // Idle, from the first file, next run from the start time.
    void Reset();
    // Armed from the first file.
    void Arm();
    // Steps past a file that was handed out: to the next file, to the first
    // again when the schedule repeats, else idle.
    void Advance();
    // Hands out the current file and marks the schedule running; 0 when
    // there is none (the schedule is then idle).
    int NextSearchFile(zstring& path);

    // The start as a time stamp (normalises the start's fields).
    time_t StartTime();
    static time_t Now();
};

class ioSetupInfo {
public:
    zstring settingsPath;
    FileVersion header;
    zstring host;
    zstring resultDirectory;
    zstring resultExtension;
    zstring maxArticles;
    zstring port;
    zstring logonUser;
    zstring logonPassword;
    zstring logonOptions;  // "1", then '+'/'-' must log on, then '+'/'-' capture
    int32_t notebookPage;
    int32_t messageLevel;  // 1 "Standard", 2 "Verbose", 3 "Verbose file log"
    int32_t appendLogs;
    ScheduledExecutionInfo schedule;

    ioSetupInfo(const char* editionLabel, double version);
    ioSetupInfo(const ioSetupInfo&) = delete;
    ioSetupInfo& operator=(const ioSetupInfo&) = delete;
    virtual ~ioSetupInfo();

    // Defaults of everything but the logon data and the schedule.
    virtual void SetDefaults();
    // The body of the settings file (everything after the header).
    virtual std::ostream& write(std::ostream& os);
    virtual std::istream& read(std::istream& is);

    // 1 when the settings file was written whole.
    int Save();
    // 1 when the settings file was read to its end.
    int Load();

    void SetLogonUser(const zstring& user) { logonUser = user; }
    void SetLogonPassword(const zstring& password) { logonPassword = password; }
    void SetLogonFlags(const zstring& flags) { logonOptions = flags; }
    zstring GetLogonUser() const { return logonUser; }
    zstring GetLogonPassword() const { return logonPassword; }
    zstring GetLogonFlags() const { return logonOptions; }
    // 1 when the third character of the logon options is '+'.
    int IsLogonCaptureOn() const;

    // 1 when the last write could seal the password (0: it was left out).
    int PasswordStored() const { return passwordStored_; }

    static const char* const FileName;         // "QMS_HX.zYz"
    static const char* const KindName;         // "Harvox"
    static const char* const PlaceholderHost;  // used without a default news server

private:
    zstring KeyDirectory() const;
    int passwordStored_;
};

// The one settings object of the run. It is made explicitly, after the
// program identity, by CreateSetupInfo, and destroyed (without saving) by
// DestroySetupInfo; null before and after.
extern std::unique_ptr<ioSetupInfo> SetupInfo;
// Builds SetupInfo with the edition label "Quenbarrow Edition" and version
// 1.0 (defaults applied, the file not read) unless it exists; returns it.
ioSetupInfo& CreateSetupInfo();
void DestroySetupInfo();
