// The program: identity, settings, the application object, every window
// once, the event loop; at exit the agent is given a few seconds to end
// before the windows and the settings go.
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "_H/ProgramId.h"
#include "agent/AgentHandOvers.h"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "platform/Directories.h"
#include "platform/Environment.h"
#include "ui/HarvoxApplication.h"
#include "ui/QtWindowServices.h"
#include "ui/uHXI.h"
#include "ui/uHarvoxLog.h"

namespace {

// Qt ends the process when its window system does not start (no display, an
// X server that does not answer). While the application object is built,
// Qt's messages are held back; if it ends there, one line says why and the
// program exits with 1 instead of Qt's abort. Held messages of a start that
// succeeds are printed when the guard ends.
class WindowSystemStart {
public:
    WindowSystemStart() { previous_ = qInstallMessageHandler(&Hold); }
    ~WindowSystemStart() {
        qInstallMessageHandler(previous_);
        for (const std::string& m : held_) std::fprintf(stderr, "%s\n", m.c_str());
        held_.clear();
    }
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;

private:
    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        const std::string line = qFormatLogMessage(type, context, text).toStdString();
        if (type != QtFatalMsg) {
            held_.push_back(line);
            return;
        }
        if (NoDisplay()) {
            std::fputs(
                "harvox: no display: start it in a graphical session, or under Xvfb for tests\n",
                stderr);
        } else {
            for (const std::string& m : held_) std::fprintf(stderr, "%s\n", m.c_str());
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        std::fflush(stderr);
        platform::EndProcessNow(1);
    }

    // No display named, or the named one does not answer.
    static bool NoDisplay() {
        std::string x, wayland;
        platform::EnvironmentValue("DISPLAY", x);
        platform::EnvironmentValue("WAYLAND_DISPLAY", wayland);
        if (x.empty() && wayland.empty()) return true;
        for (const std::string& m : held_)
            if (m.find("could not connect to display") != std::string::npos) return true;
        return false;
    }

    static inline QtMessageHandler previous_ = nullptr;
    static inline std::vector<std::string> held_;
};

// The directories the program cannot do without; false and the reason when
// one is refused.
bool CheckDirectories(std::string& error) {
    std::string path;
    return platform::TempDirectory(path, &error) && platform::ConfigDirectory(path, &error) &&
           platform::DataDirectory(path, &error);
}

// The close query has already stopped a run; one that is still going gets a
// few seconds, then it is abandoned.
void LetTheAgentEnd() {
    if (IsAgentRunning()) AgentStopFlag = 1;
    for (int i = 0; i < 30 && IsAgentRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HarvThread::ForceEndActiveRun();
}

}  // namespace

int main(int argc, char** argv) {
    // The program identity exists from static initialisation on. The
    // settings, with their defaults, not yet read, come once the window
    // system has started: the defaults make the program's folders, and a
    // start without a display writes nothing.
    TheProductVersion.ProductName();

    int status = 0;
    {
        std::optional<WindowSystemStart> starting(std::in_place);
        HarvoxApplication app(argc, argv);
        starting.reset();
        CreateSetupInfo();
        Q_INIT_RESOURCE(help);
        QApplication::setApplicationName("The Harvox");
        QtWindowServices services;
        services.Install();

        std::string error;
        if (!CheckDirectories(error)) {
            HarvoxApplication::ShowException(error.c_str());
            DestroySetupInfo();
            return 1;
        }

        HarvoxWindows windows;
        try {
            windows.Create(*SetupInfo);
            windows.main->show();
            app.exec();
        } catch (const std::exception& e) {
            HarvoxApplication::ShowException(e.what());
            status = 1;
        } catch (...) {
            HarvoxApplication::ShowException("Unknown exception.");
            status = 1;
        }

        LetTheAgentEnd();
        // Hand-overs that arrive from now on are dropped.
        SetAgentLogSink(nullptr);
        SetLocalSearchResultSink(nullptr);
        SetRunInputProvider(nullptr);
        SetGroupListSink(nullptr);
        windows.Destroy();
    }
    DestroySetupInfo();
    return status;
}
