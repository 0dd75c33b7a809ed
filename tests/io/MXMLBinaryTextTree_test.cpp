/*
 * Checks the binary-text form of an MXMLItem tree. SaveAsBinaryText stores a tree in a holder
 * item's text as hex digits, optionally of zlib-deflated data, and LoadFromBinaryText rebuilds the
 * tree from that text. One test has an external Python 3 script decode the saved hex, to show it
 * is UTF-8 XML with no declaration, then loads it back and compares both trees' written text. The
 * other feeds damaged holder texts and expects one error message with the target tree unchanged.
 */
#include "io/MXMLItem.h"

#include "core/MException.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/OwnHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// A settings tree with attributes, text, nesting and characters that need
// escaping and more than one UTF-8 byte.
void FillBinaryTextTree(MXMLItem& root)
{
    root.name = "settings";
    root.SetAttribute("Version", 3);
    root.SetAttribute("Name", FromUTF8("caf\xC3\xA9 <&> \"q\""));
    MXMLItem* group = root.AddSubItem("Group");
    group->SetAttribute("Letter", "C");
    group->text = "inner text";
    group->AddSubItem("Empty");
    root.AddSubItem("Tail")->SetAttribute("Value", 0.25);
}

// Writes the hex and a script to a temporary folder and runs the script with std::system. It
// returns the script's fields joined by '|', or "python failed" when the exit status is nonzero,
// then removes the files and the folder.
std::string BinaryTextPython(const std::string& hex, bool compressed)
{
    const std::string folder = own_home::MakeTemporaryFolder("binarytext");
    const std::string input = folder + "/hex.txt", output = folder + "/out.txt";
    std::ofstream(input) << hex;
    const std::string script = std::string("import sys, zlib, xml.etree.ElementTree as ET\n"
                                           "data = bytes.fromhex(open(sys.argv[1]).read())\n") +
                               (compressed ? "data = zlib.decompress(data)\n" : "") +
                               "assert not data.startswith(b'<?xml')\n"
                               "root = ET.fromstring(data.decode('utf-8'))\n"
                               "out = [root.tag, root.get('Version'), root.get('Name')]\n"
                               "g = root.find('Group')\n"
                               "out += [g.get('Letter'), g.text, str(len(g)), root.find('Tail').get('Value')]\n"
                               "open(sys.argv[2], 'w', encoding='utf-8').write('|'.join(out))\n";
    const std::string scriptPath = folder + "/decode.py";
    std::ofstream(scriptPath) << script;
    std::string result = "python failed";
    if (std::system((KESTRUNE_PYTHON3 " " + scriptPath + " " + input + " " + output).c_str()) == 0) {
        std::ifstream file(output);
        std::stringstream text;
        text << file.rdbuf();
        result = text.str();
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
    std::remove(scriptPath.c_str());
    rmdir(folder.c_str());
    return result;
}

TEST(XMLBinaryTextTree, PythonDecodesWhatWeSaveAndWeReadItBack)
{
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "deflated" : "plain");
        MXMLItem source;
        FillBinaryTextTree(source);
        MXMLItem holder;
        holder.name = "DefaultSettings";
        MXMLItem::SaveAsBinaryText(holder, source, compress);
        EXPECT_EQ(BinaryTextPython(ToUTF8(holder.text), compress),
                  "settings|3|caf\xC3\xA9 <&> \"q\"|C|inner text|1|0.25");

        MXMLItem loaded;
        // Gives the target a name and a child first, so the equal comparison shows that loading
        // replaces both.
        loaded.name = "old";
        loaded.AddSubItem("Stale");
        MXMLItem::LoadFromBinaryText(holder, loaded, compress);
        EXPECT_EQ(WriteText(loaded, true), WriteText(source, true));
    }
}

TEST(XMLBinaryTextTree, DamagedTextThrowsAndLeavesTheTargetAlone)
{
    MXMLItem source;
    FillBinaryTextTree(source);
    MXMLItem deflated, plain;
    MXMLItem::SaveAsBinaryText(deflated, source, true);
    MXMLItem::SaveAsBinaryText(plain, source, false);
    const std::string good = ToUTF8(deflated.text);
    std::string flipped = good;
    // Changes one hex digit inside the deflated data without changing its length.
    flipped[20] = flipped[20] == '0' ? '1' : '0';
    // Whole deflate data of a document that ends before its root is closed.
    const std::string unclosed = "<settings Version=\"3\"><Group/>";
    MXMLItem cut;
    // The buffer is deflated and hex-written whole, so the data itself is intact and only the
    // document inside is incomplete.
    cut.WriteBinaryTextFromBuffer(unclosed.data(), int32_t(unclosed.size()), true);

    struct Case {
        const char* what;
        std::string text;
        bool compressed;
    };
    const Case cases[] = {
        {"a character that is no digit", "3C7G3E", false},
        {"an odd count of digits", ToUTF8(plain.text) + "3", false},
        {"no markup", "20202020", false},
        {"empty", "", false},
        {"empty, compressed", "", true},
        {"deflate data cut short", good.substr(0, good.size() / 2), true},
        {"deflate data damaged", flipped, true},
        {"plain text read as deflated", ToUTF8(plain.text), true},
        {"deflated document cut before its root is closed", ToUTF8(cut.text), true},
        {"no digits in deflated text", "zz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MXMLItem holder;
        holder.text = FromUTF8(c.text);
        MXMLItem target;
        target.name = "keep";
        target.SetAttribute("a", "1");
        target.AddSubItem("child");
        const std::string before = WriteText(target, true);
        try {
            MXMLItem::LoadFromBinaryText(holder, target, c.compressed);
            ADD_FAILURE() << "no exception";
        } catch (const MException& exception) {
            EXPECT_EQ(ToUTF8(exception.GetMessage()), "The binary XML text is damaged.");
        }
        // Every failure must leave the target's name, attribute and child as they were.
        EXPECT_EQ(WriteText(target, true), before);
    }
}

} // namespace
