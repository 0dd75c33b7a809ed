#pragma once

// A shown offscreen window holding one list box at a fixed spot, items
// made from texts, scripted input in list coordinates and recorders of the
// list's events.

#include <string>
#include <vector>

#include "gui/lists/MListBox.h"
#include "platform/carbon/EventLoop.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/gui/controls/TextTestSupport.h"

namespace lists_test {

// Records every notification and item call with its processor and sender.
struct EventLog : MEventTarget {
    struct Entry {
        std::string what;
        MEventProcessor* processor;
        void* sender;
        int32_t x, y;
        void* item;
    };
    std::vector<Entry> entries;

    void Selection(MOnNotifyParams* p) { entries.push_back({"selection", p->processor, p->sender, 0, 0, nullptr}); }
    void Scroll(MOnNotifyParams* p) { entries.push_back({"scroll", p->processor, p->sender, 0, 0, nullptr}); }
    void Enter(MOnNotifyParams* p) { entries.push_back({"enter", p->processor, p->sender, 0, 0, nullptr}); }
    void Check(MOnItemParams<MListBoxItem*>* p)
    {
        entries.push_back({"check", p->processor, p->sender, 0, 0, p->item});
    }
    void Moving(MOnItemParams<MVector2DT<int>>* p)
    {
        entries.push_back({"moving", p->processor, p->sender, p->item.x, p->item.y, nullptr});
    }
    void Moved(MOnItemParams<MVector2DT<int>>* p)
    {
        entries.push_back({"moved", p->processor, p->sender, p->item.x, p->item.y, nullptr});
    }
    void Listen(MListBox& list)
    {
        list.OnSelectionChange.AddHandler(this, &EventLog::Selection);
        list.OnScroll.AddHandler(this, &EventLog::Scroll);
        list.OnItemCheck.AddHandler(this, &EventLog::Check);
        list.OnItemMoving.AddHandler(this, &EventLog::Moving);
        list.OnItemMoved.AddHandler(this, &EventLog::Moved);
    }
    int32_t Count(const std::string& what) const
    {
        int32_t n = 0;
        for (const Entry& e : entries)
            n += e.what == what;
        return n;
    }
    // The kinds in order, joined with spaces.
    std::string Kinds() const
    {
        std::string all;
        for (const Entry& e : entries)
            all += (all.empty() ? "" : " ") + e.what;
        return all;
    }
};

// The texts "a", "b", ... as items.
inline void AddLetters(MListBox& list, int32_t count)
{
    static const char* const letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                          "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    for (int32_t i = 0; i < count; ++i)
        list.AddTextItem(letters[i % 26]);
}

// The item texts in list order, concatenated.
inline std::string Order(MListBox& list)
{
    std::string order;
    for (int32_t i = 0; i < list.GetItemCount(); ++i)
        order += gui_test::Utf8(list.GetItem(i)->GetItemId());
    return order;
}

// A list box of the given size at (10, 10) in a 300 by 200 window, rows of
// a fixed height (0: variable heights) before the window is shown.
struct ListWindow {
    basic_test::ControlsWindow w;
    MListBox* list;
    EventLog log;

    explicit ListWindow(MVector2DT<int> size = {100, 50}, int32_t itemHeight = 20, int32_t items = 10)
    {
        list = w.Place(new MListBox(&w.window, "list"), {10, 10}, size);
        list->SetItemHeight(itemHeight);
        list->SetListFlag(MListFlag::AbsoluteItemHeight, true);
        AddLetters(*list, items);
        log.Listen(*list);
    }
    void Show() { w.Show(); }
    // Input at a point of the list's client area.
    void Press(int32_t x, int32_t y, uint8_t modifiers = 0)
    {
        w.Move(list, x, y);
        OffscreenInput input = basic_test::ControlsWindow::Kind(OffscreenInput::Press);
        input.modifiers = modifiers;
        w.Queue(input);
    }
    void Release(uint8_t modifiers = 0)
    {
        OffscreenInput input = basic_test::ControlsWindow::Kind(OffscreenInput::Release);
        input.modifiers = modifiers;
        w.Queue(input);
    }
    void Click(int32_t x, int32_t y, uint8_t modifiers = 0)
    {
        Press(x, y, modifiers);
        Release(modifiers);
    }
    void Key(uint32_t key, uint8_t modifiers = 0)
    {
        OffscreenInput input = basic_test::ControlsWindow::Kind(OffscreenInput::Key);
        input.key = key;
        input.modifiers = modifiers;
        w.Queue(input);
        input.kind = OffscreenInput::KeyRelease;
        w.Queue(input);
    }
    void Run() { w.Run(); }
    // Delivers the script's input only: posted events stay queued.
    void DeliverInput()
    {
        for (const OffscreenInput& input : w.script)
            w.test.system.GetDisplay().PostInput(input);
        w.script.clear();
        w.test.system.ProcessEvents(&w.window);
    }
    // One tick of the module's clock: the deferred queue runs.
    static void Tick()
    {
        MainEventLoopAdvance(0.025);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
    // The indices of the selected items, as digits.
    std::string Selected()
    {
        std::string digits;
        for (int32_t i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItem(i)->IsSelected())
                digits += char('0' + i);
        return digits;
    }
};

}  // namespace lists_test
