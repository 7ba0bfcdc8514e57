#pragma once
// What the main window asks of the document and hands to it: the state
// words it shows and the operations behind its commands and page controls.
// The window holds this interface only, so that the operations can live
// wherever the document keeps them.

#include <functional>
#include <string>

#include "addinsetup/office_detection.h"
#include "platform/win32/types.h"

namespace mv::addinsetup {

class CPiloAddinSetupDoc;

// The add-in page's rows: the six applications, then the Japanese word processor.
inline constexpr int kApplicationRows = 7;
inline constexpr int kTaroRow = 6;

// Hints the document sends its view after switching a proxy.
inline constexpr int kViewHintWebOn = 32800;
inline constexpr int kViewHintWebOff = 32801;
inline constexpr int kViewHintMailOn = 32771;
inline constexpr int kViewHintMailOff = 32772;

inline constexpr char kWebProxyMutexName[] = "PiloTQWebProxyServer";
inline constexpr char kMailProxyMutexName[] = "PiloMailProxy";

class AddinSetupCommands {
public:
    virtual ~AddinSetupCommands() = default;

    // The document behind the operations; null when there is none.
    virtual CPiloAddinSetupDoc* Document() = 0;

    // State words (bit 1 present, bit 2 running or registered; web 0x80 the first browser).
    virtual DWORD GetWebTranslationState() = 0;
    virtual DWORD GetMailTranslationState() = 0;
    virtual int IsPrefsEditorPresent() = 0;
    virtual DWORD GetBrowserExtrasState() = 0;
    virtual int IsSpeechAgentPresent() = 0;
    // The add-in page's row 0 to 6 (6 the Japanese word processor).
    virtual DWORD GetApplicationStatus(int row) = 0;
    virtual int GetBrowserType() = 0;
    virtual int SetBrowserType(int type) = 0;
    // The second browser of the web page is installed.
    virtual bool IsSecondBrowserInstalled() = 0;
    virtual int IsInstanceRunning(const std::string& mutexName) = 0;
    virtual int GetTabStatus() = 0;
    virtual void SetTabStatus(int tab) = 0;

    virtual void CleanUpRegistrations() = 0;
    virtual void ReleaseResources() = 0;

    // The operations of the command table; each reports its own failures.
    virtual int EnableWebTranslation() = 0;
    virtual int DisableWebTranslation() = 0;
    virtual int EnableMailTranslation() = 0;
    virtual int DisableMailTranslation() = 0;
    virtual int ShowWebConfiguration() = 0;
    virtual int ShowMailConfiguration() = 0;
    virtual int ShowPreferencesEditor() = 0;
    virtual int EditIEContextMenu() = 0;
    virtual int RemoveIEContextMenu() = 0;
    virtual int EditPanelStartSetting() = 0;
    virtual int RelocateUserDataFolder() = 0;
    virtual int ShowSpeechSettings() = 0;
    virtual int InstallAddins(int row) = 0;
    virtual int RemoveAddins(int row) = 0;
    virtual int ShowSupportedApplications() = 0;
    virtual int ShowAboutBox() = 0;

    // The add-in file of an installation data's file value ("Word2002", "Taro"); "" when none.
    virtual std::string AddinFileName(const std::string& fileValue) = 0;
    virtual std::string AddinFolderPath(const std::string& name) = 0;

    // Where the document's hints go (32800, 32801, 32771, 32772).
    void SetViewNotifier(std::function<void(int)> notifier) { notifier_ = std::move(notifier); }

protected:
    void NotifyView(int hint) {
        if (notifier_) notifier_(hint);
    }

private:
    std::function<void(int)> notifier_;
};

}  // namespace mv::addinsetup
