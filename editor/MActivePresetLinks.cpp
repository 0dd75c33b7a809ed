#include "editor/MActivePresetLinks.h"

#include "gui/MLayouts.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MStaticLink.h"

namespace {

// Letters of a scheme compare in ASCII only: no folding may turn another
// character into one of them.
bool ActivePresetLinkStartsWith(const MString& text, const char* prefix)
{
    int32_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.GetLength())
            return false;
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(prefix[i]))
            return false;
    }
    return true;
}

// Nothing that a launcher could split or read as another argument.
bool ActivePresetLinkIsPlain(const MString& text)
{
    if (text.IsEmpty())
        return false;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c <= u' ' || c == 0x7f || c == u'"' || c == u'\\' || c == u'<' || c == u'>')
            return false;
    }
    return true;
}

}  // namespace

MString ActivePresetWebLink(const MString& www)
{
    if (!ActivePresetLinkIsPlain(www))
        return MString();
    if (ActivePresetLinkStartsWith(www, "http://") || ActivePresetLinkStartsWith(www, "https://"))
        return www;
    // A scheme of its own (anything before the first ':' that comes before
    // any '/') is refused; a plain host name is a web page.
    const int32_t colon = www.Find(MString(":"));
    const int32_t slash = www.Find(MString("/"));
    if (colon >= 0 && (slash < 0 || colon < slash))
        return MString();
    if (www.GetChar(0) == u'/')
        return MString();
    return MString("http://") + www;
}

MString ActivePresetMailLink(const MString& email)
{
    MString address = email;
    if (ActivePresetLinkStartsWith(address, "mailto:"))
        address = address.Mid(7, address.GetLength());
    if (!ActivePresetLinkIsPlain(address))
        return MString();
    const int32_t at = address.Find(MString("@"));
    if (at <= 0 || at == address.GetLength() - 1 || address.Find(MString("@"), at + 1) >= 0)
        return MString();
    // No further scheme, path, query or header.
    for (const char* forbidden : {":", "/", "?", "&", "%", ","})
        if (address.Find(MString(forbidden)) >= 0)
            return MString();
    return MString("mailto:") + address;
}

void FillActivePresetAuthor(MControl* author, const MString& name, const MString& www, const MString& email)
{
    if (!author)
        return;
    if (!name.IsEmpty())
        (new MLayoutSide(author, MLayoutSide::Top))->AddControl(new MStatic(author, "AuthorName",
                                                                             MContent::FromText(name)));
    const MString web = ActivePresetWebLink(www);
    if (!web.IsEmpty())
        (new MLayoutSide(author, MLayoutSide::Top))->AddControl(new MStaticLink(author, "WWW", web));
    const MString mail = ActivePresetMailLink(email);
    if (!mail.IsEmpty())
        (new MLayoutSide(author, MLayoutSide::Top))->AddControl(new MStaticLink(author, "EMail", mail));
}
