#pragma once
// The help page of a control: its help text, the help of its parts and the
// usage text of its class, assembled as STML and shown in the help window.

#include <cstdint>

#include "core/MString.h"

class MContent;
class MControl;

// The page for a control (after the use-parent-help walk); empty when there
// is no help at all.
MString AssembleHelpPage(MControl* about);

// Where the help window comes from: the viewer window with the "Display in
// web browser" button, made by the controls that build it. Not owned; null
// shows nothing.
class MHelpWindowPresenter {
public:
    virtual ~MHelpWindowPresenter() = default;
    // True when the "Display in web browser" button closed the window.
    virtual bool ShowHelpWindow(const MContent& content, MControl* owner, const MString& title, bool withButton) = 0;
};
void SetHelpWindowPresenter(MHelpWindowPresenter* presenter);
MHelpWindowPresenter* GetHelpWindowPresenter();
