#include "GuideNavigation.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace GuideNavigation {

namespace {

using Object = QPDFObjectHandle;

// Room left above a heading when a bookmark or link shows its page, so that
// the heading is not cut at the top of the window.
constexpr qreal AboveHeading = 12;

qreal PageHeight(Object page)
{
    const Object::Rectangle box = page.getKey("/MediaBox").getArrayAsRectangle();
    return box.ury - box.lly;
}

Object PageAt(const std::vector<Object> &pages, int index)
{
    if (index < 0 || index >= int(pages.size()))
        throw std::out_of_range("pagina " + std::to_string(index + 1) + " inesistente nella guida");
    return pages[std::size_t(index)];
}

// Shows the page with the heading at the top of the window, at the zoom the
// reader has chosen.
Object Destination(const std::vector<Object> &pages, const Section &section)
{
    const Object page = PageAt(pages, section.page);
    const qreal top = std::min(PageHeight(page), PageHeight(page) - section.top + AboveHeading);
    return Object::newArray(
        {page, Object::newName("/XYZ"), Object::newNull(), Object::newReal(top, 2), Object::newNull()});
}

// One outline item for each section; a chapter holds the sections that follow
// it up to the next chapter. Items are linked as the PDF outline wants them:
// parent, first and last child, previous and next sibling.
void AddOutline(QPDF &pdf, const std::vector<Object> &pages, const QList<Section> &sections)
{
    Object root = pdf.getRoot();
    Object outlines = pdf.makeIndirectObject(Object::newDictionary());
    outlines.replaceKey("/Type", Object::newName("/Outlines"));

    // Children of each parent, in order.
    auto append = [](Object parent, Object item) {
        item.replaceKey("/Parent", parent);
        if (parent.hasKey("/Last")) {
            Object last = parent.getKey("/Last");
            last.replaceKey("/Next", item);
            item.replaceKey("/Prev", last);
        } else {
            parent.replaceKey("/First", item);
        }
        parent.replaceKey("/Last", item);
    };

    // Chapters are shown open: a chapter's count is the number of its
    // sections, the outline's the number of all items.
    Object chapter;
    for (const Section &section : sections) {
        Object item = pdf.makeIndirectObject(Object::newDictionary());
        item.replaceKey("/Title", Object::newUnicodeString(section.title.toStdString()));
        item.replaceKey("/Dest", Destination(pages, section));
        if (section.level > 1 && chapter.isInitialized()) {
            append(chapter, item);
            const int count = chapter.hasKey("/Count") ? chapter.getKey("/Count").getIntValue() : 0;
            chapter.replaceKey("/Count", Object::newInteger(count + 1));
        } else {
            append(outlines, item);
            chapter = item;
        }
    }
    outlines.replaceKey("/Count", Object::newInteger(sections.size()));
    root.replaceKey("/Outlines", outlines);
    root.replaceKey("/PageMode", Object::newName("/UseOutlines"));
}

void AddLinks(QPDF &pdf, const std::vector<Object> &pages, const Navigation &navigation)
{
    for (const Link &link : navigation.links) {
        if (link.section < 0 || link.section >= navigation.sections.size())
            throw std::out_of_range("collegamento a una sezione inesistente");
        Object page = PageAt(pages, link.page);
        const qreal height = PageHeight(page);
        Object annotation = pdf.makeIndirectObject(Object::newDictionary());
        annotation.replaceKey("/Type", Object::newName("/Annot"));
        annotation.replaceKey("/Subtype", Object::newName("/Link"));
        annotation.replaceKey("/Rect",
                              Object::newArray(Object::Rectangle(link.area.left(), height - link.area.bottom(),
                                                                 link.area.right(), height - link.area.top())));
        // No frame around the entry: it looks as the contents always did.
        annotation.replaceKey("/Border",
                              Object::newArray({Object::newInteger(0), Object::newInteger(0), Object::newInteger(0)}));
        annotation.replaceKey("/Dest", Destination(pages, navigation.sections.at(link.section)));
        annotation.replaceKey("/P", page);
        if (!page.hasKey("/Annots"))
            page.replaceKey("/Annots", Object::newArray());
        page.getKey("/Annots").appendItem(annotation);
    }
}

} // namespace

QByteArray addTo(const QByteArray &pdf, const Navigation &navigation)
{
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("Guida.pdf", pdf.constData(), std::size_t(pdf.size()));
    std::vector<Object> pages;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(document).getAllPages())
        pages.push_back(page.getObjectHandle());
    AddOutline(document, pages, navigation.sections);
    AddLinks(document, pages, navigation);
    if (document.anyWarnings())
        throw std::runtime_error("la guida scritta da Qt non è un PDF corretto");

    QPDFWriter writer(document);
    writer.setOutputMemory();
    // The same guide gives the same file: its identifier comes from its
    // content, not from the time of the build.
    writer.setDeterministicID(true);
    writer.write();
    const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
}

} // namespace GuideNavigation
