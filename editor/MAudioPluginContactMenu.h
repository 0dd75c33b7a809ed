#pragma once
// The plug-in information button in the editor's caption and its contact
// menu: the update check against the maker's server, the maker's pages, the
// contact form and the mail client. Main thread; the update check and the
// form block it, each exchange bounded by its time-outs.

#include <cstdint>
#include <memory>
#include <string>

#include "core/MEvent.h"
#include "core/MString.h"
#include "editor/MEditorMessages.h"

class MControl;
class MMenu;

class MAudioPluginContactMenu : public MEventTarget, public MEditorMessages {
public:
    // The maker's addresses. They are settings: a build or a test points them
    // elsewhere; the defaults name no real host.
    struct MSite {
        MString host = MString("www.vantrel.example");
        uint16_t port = 80;
        MString mail = MString("support@vantrel.example");
        MString facebook = MString("https://www.facebook.com/vantrel.example");
        MString twitter = MString("https://twitter.com/vantrel_example");
        MString youtube = MString("https://www.youtube.com/@vantrel.example");
    };
    enum : int64_t {
        kCheckForUpdates = 0,
        kHome = 10,
        kContactSupport = 11,
        kMailSupport = 12,
        kAudioTutorials = 13,
        kPDFDocumentation = 14,
        kFacebook = 16,
        kTwitter = 17,
        kYoutube = 18,
    };
    enum class MUpdateAnswer { kConnectionFailed, kNoUpdate, kNewer };

    // Each network exchange: connecting, sending and the whole reply head.
    static constexpr int32_t kDefaultTimeout = 10000;
    // The update server's reply is a few short lines: more is not its reply.
    static constexpr int32_t kMaximumReplyLength = 1024;
    static constexpr int32_t kMaximumVersionLength = 32;
    // The contact form's check number is the UTC year times this.
    static constexpr int32_t kCheckMultiplier = 4729;

    MAudioPluginContactMenu();
    ~MAudioPluginContactMenu() override;

    // The plug-in's texts, copied at each editor build.
    void SetTexts(const MString& productName, const MString& documentationName, const MString& productPage,
                  const MString& version);
    MSite& GetSite() noexcept { return fSite; }
    void SetTimeout(int32_t milliseconds) noexcept { fTimeout = milliseconds; }

    // Adds the "settingsinfo" button to the window's caption; the window
    // becomes the parent of every box the menu opens.
    void CreateInfoButton(MControl* window);
    // The button's click: a new menu replaces the last one and pops up.
    void ShowMenu();
    MMenu* BuildMenu();
    MMenu* GetMenu() const noexcept { return fMenu.get(); }
    // The chosen item's action; -1 and ids not in the menu do nothing.
    void ExecuteMenuItem(int64_t id);

    // The update server's answer: a 2xx reply, from the maker's host alone,
    // whose first line is "OK" and whose second is a plain version text.
    // newest gets that text.
    MUpdateAnswer QueryUpdate(MString& newest) const;
    // The reply body's answer against the plug-in's version.
    static MUpdateAnswer ParseUpdateReply(const std::string& body, const MString& version, MString& newest);
    void CheckForUpdates();
    void ContactSupport();
    void MailSupport();
    void OpenPDFDocumentation();

    // "http://host[:port]" followed by the path.
    MString GetSiteAddress(const char* path) const;
    MString GetPDFAddress() const;
    MString GetDownloadAddress() const;
    // Dotted versions compared part by part as numbers (a part that is no
    // number compares as text, without regard to case); missing parts are 0.
    static int32_t CompareVersions(const MString& a, const MString& b);

private:
    void OnInfoClicked(MOnItemParams<class MCaptionButton*>* params);
    void OnMenuClosed(MOnNotifyParams* params);

    MSite fSite;
    int32_t fTimeout = kDefaultTimeout;
    MString fProductName;
    MString fDocumentationName;
    MString fProductPage;
    MString fVersion;
    std::unique_ptr<MMenu> fMenu;
};
