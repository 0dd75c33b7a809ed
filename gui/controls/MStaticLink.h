#pragma once
// Two small controls of dialogs and editors: a static text that opens its
// link when clicked (a mail address in the mail application, anything else
// as a web address or file), and an empty control that only keeps a fixed
// minimal size free in a layout.

#include "gui/controls/MStatic.h"

class MStaticLink : public MStatic {
public:
    MStaticLink(MControl* parent, const MString& id, const MString& link);

    const MString& GetLink() const { return fLink; }
    // The link and the text shown.
    void SetLink(const MString& link);
    // A mail for "mailto:" links and bare addresses (an "@", no scheme, no
    // "/"), otherwise the system's opener for web addresses and files.
    virtual void OpenLink();

    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;

    // The address a link mails to, or empty when it is no mail link.
    static MString GetMailAddress(const MString& link);

private:
    MString fLink;
    bool fPressed = false;
};

class MSpacer : public MControl {
public:
    MSpacer(MControl* parent, const MString& id, MVector2DT<int> size);
};
