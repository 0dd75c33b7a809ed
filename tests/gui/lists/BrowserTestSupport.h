#pragma once
// The scripted user of the directory tree, file list and file selector
// tests: answers the modal windows those controls open (the text entry, the
// question, the error box) in order, from inside their modal loops, and
// records which kinds of window were answered.

#include <deque>
#include <string>
#include <vector>

#include "gui/dialogs/MEditTextDialog.h"
#include "gui/MWindows.h"
#include "platform/carbon/EventLoop.h"
#include "tests/gui/lists/DirectoryFixture.h"
#include "values/MGUIEnumerations.h"

namespace directory_test {

class ScriptedAnswers {
public:
    struct Answer {
        int32_t result;   // the modal result the window closes with
        std::string text; // a text entry's text
    };

    explicit ScriptedAnswers(std::vector<Answer> answers) : fAnswers(answers.begin(), answers.end()) { Arm(); }
    ~ScriptedAnswers()
    {
        if (fTimer)
            RemoveEventLoopTimer(fTimer);
    }
    ScriptedAnswers(const ScriptedAnswers&) = delete;
    ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;

    // "text" for a text entry, "window" for any other modal window.
    const std::vector<std::string>& GetAnswered() const { return fAnswered; }
    bool IsDone() const { return fAnswers.empty(); }

    static Answer Text(const std::string& text) { return {MModalValue::Ok, text}; }
    static Answer Close(int32_t result) { return {result, std::string()}; }

private:
    void Arm() { InstallEventLoopTimer(GetMainEventLoop(), 0, 0, &Fire, this, &fTimer); }

    static MControl* TopModalWindow()
    {
        MWindows* windows = MWindows::Get();
        if (!windows)
            return nullptr;
        const MPointerList<MControl>& list = windows->GetWindows();
        for (int32_t i = list.GetCount() - 1; i >= 0; --i)
            if (list[i]->IsRunningModally())
                return list[i];
        return nullptr;
    }

    static void Fire(EventLoopTimerRef, void* self)
    {
        auto* me = static_cast<ScriptedAnswers*>(self);
        RemoveEventLoopTimer(me->fTimer);
        me->fTimer = nullptr;
        MControl* window = TopModalWindow();
        if (window && !me->fAnswers.empty()) {
            const Answer answer = me->fAnswers.front();
            me->fAnswers.pop_front();
            if (auto* entry = dynamic_cast<MEditTextDialog*>(window)) {
                entry->SetText(FromUTF8(answer.text));
                me->fAnswered.push_back("text");
            } else {
                me->fAnswered.push_back("window");
            }
            window->Close(answer.result);
        }
        if (!me->fAnswers.empty())
            me->Arm();
    }

    std::deque<Answer> fAnswers;
    std::vector<std::string> fAnswered;
    EventLoopTimerRef fTimer = nullptr;
};

}  // namespace directory_test
