/*
 * Rewrites a drawn PDF in memory so that it carries its XML, its metadata and its colour profile.
 * facturXPdf hands the work to assemble, which builds the profile, parses the drawing, has
 * XmpWriter make the metadata packet, hangs the new objects on the catalog and writes the result
 * once. The title and the moment go into both the Info dictionary and the packet from the same
 * variables. Failures travel back as texts in std::expected, and exceptions become such texts in
 * facturXPdf.
 */
#include "invoicing/facturx_container.hpp"

#include "invoicing/pdf_date.hpp"

#include <lcms2.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <exception>
#include <memory>

namespace brindle {
namespace {

// Used for the attached file, its key in the name tree and the DocumentFileName property, which
// have to agree.
constexpr const char* kAttachmentName = "factur-x.xml";
// Bound to the fx prefix on the properties and repeated as text in the extension schema. The two
// must match to the last character, the closing # included, or the schema declares other
// properties than the ones used.
constexpr const char* kFacturXNamespace = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";

// The result converts to any std::expected with a string error, so functions with different value
// types can return it directly.
std::unexpected<std::string> failed(const std::string& why) {
    return std::unexpected("The e-invoice PDF could not be made: " + why);
}

// The sRGB profile as lcms2 builds it, as an ICC version 2 profile, which every PDF/A reader takes. lcms2
// stamps the profile's header with the moment it was made; a fixed one keeps the file the same each time.
std::expected<std::string, std::string> srgbProfile() {
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(cmsCreate_sRGBProfile(), cmsCloseProfile);
    if (!profile) return failed("lcms2 could not build the sRGB profile");
    // Has to come before both saves: the version decides how tags are encoded, and so how many
    // bytes are needed.
    cmsSetProfileVersion(profile.get(), 2.1);
    cmsUInt32Number size = 0;
    // With a null buffer lcms2 only reports the size; the second call fills a string of that
    // length.
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size)) return failed("lcms2 could not save the sRGB profile");
    std::string bytes(size, '\0');
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) {
        return failed("lcms2 could not save the sRGB profile");
    }
    // The header's dateTimeNumber: six big-endian 16-bit fields from byte 24, here 2000-01-01 00:00:00.
    constexpr std::array<std::uint16_t, 6> kMade{2000, 1, 1, 0, 0, 0};
    // For the year, 2000 is 0x07D0, so byte 24 becomes 07 and byte 25 becomes D0. The last field
    // lands in bytes 34 and 35, well inside the 128 bytes that every ICC header has.
    for (std::size_t field = 0; field < kMade.size(); ++field) {
        bytes[24 + 2 * field] = static_cast<char>(kMade[field] >> 8);
        bytes[25 + 2 * field] = static_cast<char>(kMade[field] & 0xFF);
    }
    return bytes;
}

// Builds the XMP packet with libxml2, so titles with markup characters come out escaped.
class XmpWriter {
public:
    XmpWriter() : doc_(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc) {}

    // Call it once per writer: the tree and the xpacket instructions stay in doc_, so a second
    // call would add a second pair of instructions.
    std::expected<std::string, std::string> write(const std::string& title, const std::string& created,
                                                  const std::string& producer) {
        if (!doc_) return failed("libxml2 could not start the metadata");
        // Made without a namespace, because xmlNewNs needs the element that will carry the
        // declaration; xmlSetNs then binds the two.
        xmlNodePtr meta = xmlNewDocNode(doc_.get(), nullptr, BAD_CAST "xmpmeta", nullptr);
        xmlDocSetRootElement(doc_.get(), meta);
        xmlSetNs(meta, xmlNewNs(meta, BAD_CAST "adobe:ns:meta/", BAD_CAST "x"));
        // Declared on the root so that it is in scope for every element below. description() and
        // resource() use it, so it must be set before either is called.
        rdf_ = xmlNewNs(meta, BAD_CAST "http://www.w3.org/1999/02/22-rdf-syntax-ns#", BAD_CAST "rdf");
        xmlNodePtr rdf = xmlNewChild(meta, rdf_, BAD_CAST "RDF", nullptr);

        auto [pdfa, pdfaid] = description(rdf, "http://www.aiim.org/pdfa/ns/id/", "pdfaid");
        // Part 3 with conformance B is the claim to be PDF/A-3b. Part 3 is the one that admits
        // attached files of any type, such as this XML.
        xmlNewTextChild(pdfa, pdfaid, BAD_CAST "part", BAD_CAST "3");
        xmlNewTextChild(pdfa, pdfaid, BAD_CAST "conformance", BAD_CAST "B");

        auto [dublinCore, dc] = description(rdf, "http://purl.org/dc/elements/1.1/", "dc");
        xmlNodePtr alternatives =
            xmlNewChild(xmlNewChild(dublinCore, dc, BAD_CAST "title", nullptr), rdf_, BAD_CAST "Alt", nullptr);
        // xmlNewTextChild escapes its text, whereas xmlNewChild would take an ampersand as the
        // start of an entity reference. A title such as "A & B" therefore needs this call.
        xmlNodePtr defaultTitle = xmlNewTextChild(alternatives, rdf_, BAD_CAST "li", BAD_CAST title.c_str());
        xmlNodeSetLang(defaultTitle, BAD_CAST "x-default");

        auto [basic, xmp] = description(rdf, "http://ns.adobe.com/xap/1.0/", "xmp");
        xmlNewTextChild(basic, xmp, BAD_CAST "CreateDate", BAD_CAST created.c_str());
        xmlNewTextChild(basic, xmp, BAD_CAST "ModifyDate", BAD_CAST created.c_str());

        auto [pdfProperties, pdf] = description(rdf, "http://ns.adobe.com/pdf/1.3/", "pdf");
        xmlNewTextChild(pdfProperties, pdf, BAD_CAST "Producer", BAD_CAST producer.c_str());

        auto [facturX, fx] = description(rdf, kFacturXNamespace, "fx");
        // The same table feeds extensionSchema, so a property added there is both written and
        // declared.
        for (const auto& [name, value, meaning] : kFacturXProperties) {
            xmlNewTextChild(facturX, fx, BAD_CAST name, BAD_CAST value);
        }
        extensionSchema(rdf);
        return serialised();
    }

private:
    struct Property {
        const char* name;
        const char* value;
        const char* description;
    };
    // These are fixed claims. The XML is not inspected here, so the caller has to pass an invoice
    // that is true to them.
    static constexpr std::array<Property, 4> kFacturXProperties{{
        {"DocumentType", "INVOICE", "The type of the hybrid document in capital letters, e.g. INVOICE or ORDER"},
        {"DocumentFileName", kAttachmentName, "The name of the embedded XML document"},
        {"Version", "1.0", "The actual version of the standard applying to the embedded XML document"},
        {"ConformanceLevel", "EN 16931", "The conformance level of the embedded XML document"},
    }};

    // One rdf:Description for the properties of one namespace.
    std::pair<xmlNodePtr, xmlNsPtr> description(xmlNodePtr rdf, const char* uri, const char* prefix) {
        xmlNodePtr node = xmlNewChild(rdf, rdf_, BAD_CAST "Description", nullptr);
        // An empty rdf:about says that the statements are about the document holding the packet.
        xmlNewNsProp(node, rdf_, BAD_CAST "about", BAD_CAST "");
        // The node itself is in the rdf namespace; the returned one is for its children. Each call
        // makes a new node, so a prefix cannot clash with an earlier declaration.
        return {node, xmlNewNs(node, BAD_CAST uri, BAD_CAST prefix)};
    }

    // PDF/A readers know the standard schemas; the fx properties are declared here.
    void extensionSchema(xmlNodePtr rdf) {
        auto [node, extension] = description(rdf, "http://www.aiim.org/pdfa/ns/extension/", "pdfaExtension");
        // Both namespaces are declared on the Description, so the nested list items inherit them.
        // The nesting is schemas, Bag, one item for the schema, property, Seq, then one item per
        // property.
        xmlNsPtr schemaNs = xmlNewNs(node, BAD_CAST "http://www.aiim.org/pdfa/ns/schema#", BAD_CAST "pdfaSchema");
        xmlNsPtr propertyNs = xmlNewNs(node, BAD_CAST "http://www.aiim.org/pdfa/ns/property#", BAD_CAST "pdfaProperty");
        xmlNodePtr bag =
            xmlNewChild(xmlNewChild(node, extension, BAD_CAST "schemas", nullptr), rdf_, BAD_CAST "Bag", nullptr);
        xmlNodePtr schema = resource(bag);
        xmlNewTextChild(schema, schemaNs, BAD_CAST "schema", BAD_CAST "Factur-X PDFA Extension Schema");
        xmlNewTextChild(schema, schemaNs, BAD_CAST "namespaceURI", BAD_CAST kFacturXNamespace);
        xmlNewTextChild(schema, schemaNs, BAD_CAST "prefix", BAD_CAST "fx");
        xmlNodePtr sequence =
            xmlNewChild(xmlNewChild(schema, schemaNs, BAD_CAST "property", nullptr), rdf_, BAD_CAST "Seq", nullptr);
        for (const auto& [name, value, meaning] : kFacturXProperties) {
            xmlNodePtr property = resource(sequence);
            xmlNewTextChild(property, propertyNs, BAD_CAST "name", BAD_CAST name);
            xmlNewTextChild(property, propertyNs, BAD_CAST "valueType", BAD_CAST "Text");
            xmlNewTextChild(property, propertyNs, BAD_CAST "category", BAD_CAST "external");
            xmlNewTextChild(property, propertyNs, BAD_CAST "description", BAD_CAST meaning);
        }
    }

    xmlNodePtr resource(xmlNodePtr list) {
        xmlNodePtr item = xmlNewChild(list, rdf_, BAD_CAST "li", nullptr);
        // With parseType Resource the item can hold property elements directly, without a
        // Description in between.
        xmlNewNsProp(item, rdf_, BAD_CAST "parseType", BAD_CAST "Resource");
        return item;
    }

    // The packet wrapper lets a reader find the metadata without parsing the PDF; no XML declaration
    // precedes it.
    std::expected<std::string, std::string> serialised() {
        xmlNodePtr root = xmlDocGetRootElement(doc_.get());
        xmlAddPrevSibling(root, xmlNewDocPI(doc_.get(), BAD_CAST "xpacket",
                                            BAD_CAST "begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\""));
        // The "w" marks the packet as one that may be edited in place.
        xmlAddNextSibling(root, xmlNewDocPI(doc_.get(), BAD_CAST "xpacket", BAD_CAST "end=\"w\""));
        const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
        xmlSaveCtxtPtr context =
            buffer ? xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL) : nullptr;
        if (!context) return failed("libxml2 could not write the metadata");
        const bool saved = xmlSaveDoc(context, doc_.get()) >= 0;
        // Closing flushes what is still pending and frees the context, so it has to happen even
        // after a failed save and before the buffer is read. That is why the close stands first in
        // the condition.
        if (xmlSaveClose(context) < 0 || !saved) return failed("libxml2 could not write the metadata");
        return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                           static_cast<std::size_t>(xmlBufferLength(buffer.get())));
    }

    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc_;
    // Owned by the tree in doc_; never freed on its own.
    xmlNsPtr rdf_ = nullptr;
};

// The value must start with its slash, as qpdf expects of names.
QPDFObjectHandle name(const char* value) {
    return QPDFObjectHandle::newName(value);
}

// The sRGB output intent that gives the page's DeviceRGB colours their meaning.
QPDFObjectHandle outputIntent(QPDF& pdf, const std::string& profile) {
    QPDFObjectHandle stream = pdf.newStream(profile);
    // The number of colour components, which must fit the profile: three for RGB.
    stream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", name("/OutputIntent"));
    // This subtype serves every part of PDF/A, part 3 included, despite the 1 in its name.
    intent.replaceKey("/S", name("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/DestOutputProfile", stream);
    return pdf.makeIndirectObject(intent);
}

// The XML as an attachment that is an alternative form of the whole document.
QPDFObjectHandle attachment(QPDF& pdf, std::string_view xml, const std::string& date) {
    auto file = QPDFEFStreamObjectHelper::createEFStream(pdf, std::string(xml));
    file.setSubtype("text/xml").setModDate(date);
    auto spec = QPDFFileSpecObjectHelper::createFileSpec(pdf, kAttachmentName, file);
    spec.setDescription("Factur-X invoice");
    QPDFObjectHandle handle = spec.getObjectHandle();
    // The handle refers to the same dictionary as spec, so the entry shows up wherever the
    // specification is referenced.
    handle.replaceKey("/AFRelationship", name("/Alternative"));
    // Puts the file in the name tree, where viewers look for attachments. The returned handle goes
    // into the catalog's /AF, which ties the same object to the document as a whole.
    QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile(kAttachmentName, spec);
    return handle;
}

std::expected<std::vector<std::uint8_t>, std::string> assemble(const std::vector<std::uint8_t>& drawnPdf,
                                                               std::string_view ciiXml, const FacturXDetails& details) {
    const auto profile = srgbProfile();
    // The text has already been through failed(), so wrapping it again would repeat the opening
    // words.
    if (!profile) return std::unexpected(profile.error());

    QPDF pdf;
    // Keeps warnings off the error stream; they are still recorded for the anyWarnings check
    // below.
    pdf.setSuppressWarnings(true);
    // qpdf does not copy the bytes and reads objects from them on demand, so drawnPdf must stay
    // alive and unchanged until the writer is done.
    pdf.processMemoryFile("invoice", reinterpret_cast<const char*>(drawnPdf.data()), drawnPdf.size());
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle trailer = pdf.getTrailer();
    // A missing key reads as a null object, so this covers both an absent /Info and one of the
    // wrong type.
    if (!trailer.getKey("/Info").isDictionary()) {
        trailer.replaceKey("/Info", pdf.makeIndirectObject(QPDFObjectHandle::newDictionary()));
    }
    QPDFObjectHandle info = trailer.getKey("/Info");
    const LocalMoment created = localMoment(details.createdMs);
    const std::string producer = info.getKey("/Producer").isString() ? info.getKey("/Producer").getUTF8Value() : "";

    // The Info dictionary and the XMP metadata must say the same.
    XmpWriter xmpWriter;
    const auto xmp = xmpWriter.write(details.title, xmpDateText(created), producer);
    if (!xmp) return std::unexpected(xmp.error());
    // The title may hold any Unicode text and needs an encoding chosen for it; the dates are plain
    // ASCII.
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(details.title));
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdfDateText(created)));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(pdfDateText(created)));

    QPDFObjectHandle metadata = pdf.newStream(*xmp);
    // qpdf leaves the catalog's metadata stream uncompressed when it has this type, so the packet
    // can be found in the raw file.
    metadata.getDict().replaceKey("/Type", name("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", name("/XML"));
    root.replaceKey("/Metadata", metadata);
    root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({outputIntent(pdf, *profile)}));
    root.replaceKey("/AF", QPDFObjectHandle::newArray({attachment(pdf, ciiXml, pdfDateText(created))}));
    // Asked this late because qpdf parses lazily and a warning may come only when an object is
    // used. A drawing that qpdf had to repair is refused.
    if (pdf.anyWarnings()) return failed("the drawn PDF did not read cleanly");

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Without object streams the file keeps a plain trailer, in which the /ID can be read as text.
    writer.setObjectStreamMode(qpdf_o_disable);
    // Raises a lower version but never lowers a higher one. PDF/A-3 builds on PDF 1.7.
    writer.setMinimumPDFVersion("1.7");
    // The file's /ID comes from its content, so the same invoice gives the same bytes.
    writer.setDeterministicID(true);
    writer.write();
    // The buffer exists only once write() has finished.
    const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
    return std::vector<std::uint8_t>(written->getBuffer(), written->getBuffer() + written->getSize());
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> facturXPdf(const std::vector<std::uint8_t>& drawnPdf,
                                                                 std::string_view ciiXml,
                                                                 const FacturXDetails& details) {
    // qpdf reports failures by exceptions, which go no further than here.
    try {
        return assemble(drawnPdf, ciiXml, details);
    } catch (const std::exception& failure) {
        return failed(failure.what());
    }
}

}  // namespace brindle
