// Stored envelopes from states and presets, read by an envelope graph in a
// graph editor: any XML must load (or throw MException), leave a usable
// range and every point inside it, and paint and hit-test without reading
// or writing outside anything.

#include "core/MException.h"
#include "fuzz/GUIFuzzSupport.h"
#include "fuzz/XMLFuzzSupport.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MXMLItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct FuzzEnvelopeEditor {
    MControl window{nullptr, "w"};
    MGraphEditor* editor;
    MEnvelopeGraph graph;

    FuzzEnvelopeEditor()
    {
        MakeFuzzWindowSystem();
        editor = new MGraphEditor(&window, "graph");
        editor->SetFlag(MControlFlag::AutoDetectMinimalSize, false);
        editor->SetFlag(MControlFlag::StyleSize, false);
        editor->SetMinimalSize({120, 80});
        editor->StoreSize({120, 80});
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {140, 100}, false);
        window.PrepareWindowForDisplay();
        editor->AddGraph(&graph, true);
    }
};

void CheckEnvelope(const MEnvelope& envelope)
{
    FuzzCheck(envelope.maxX > envelope.minX && envelope.maxY > envelope.minY);
    for (int32_t i = 0; i < envelope.GetCount(); ++i) {
        FuzzCheck(envelope[i].x >= envelope.minX && envelope[i].x <= envelope.maxX);
        FuzzCheck(envelope[i].y >= envelope.minY && envelope[i].y <= envelope.maxY);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    static std::unique_ptr<FuzzEnvelopeEditor> fixture = std::make_unique<FuzzEnvelopeEditor>();
    MEnvelopeGraph& graph = fixture->graph;
    MGraphEditor* editor = fixture->editor;
    MEnvelope& envelope = *graph.GetEnvelope();
    envelope = MEnvelope();
    envelope.rangesStored = (size & 1) != 0;
    try {
        graph.LoadState(root);
        CheckEnvelope(envelope);
        graph.LoadPreset(root);
        CheckEnvelope(envelope);
    } catch (const MException&) {
        return 0;
    }
    if (envelope.GetCount() > 4096)
        return 0; // painting cost grows with the points, not the bytes
    try {
        graph.OnViewChanged(editor);
        MBitmap bitmap({120, 80});
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(editor, MWindows::Get()->GetDefaultStyle());
        drawer.SetTarget(&bitmap);
        editor->Paint(&drawer);
        const MRectT<int>& g = editor->GetGraphRect();
        for (int32_t x = g.x1; x <= g.x2; x += 7) {
            MCursor* custom = nullptr;
            editor->HitTest({x, (g.y1 + g.y2) / 2}, custom);
        }
    } catch (const MException&) {
    }
    return 0;
}
