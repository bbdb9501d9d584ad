// The model's picture is well-formed XML whatever texts the model holds:
// names with control characters, texts cut to the host's buffers.
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <string>

#include "model_fixture.hpp"
#include "model_picture.hpp"

namespace {

TEST(ModelPicture, IsWellFormedXmlWhateverTheModelsTextsHold) {
    std::string long_text;
    for (int i = 0; i < 300; ++i) long_text += "\xC3\xA9"; // cut at 511 bytes, inside an é, before it was mended
    ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "picture", "objects": [
        {"name": "top.r\u0001one", "type": "node", "attributes": {"model": ")" + long_text + R"("}},
        {"name": "top.<two>&\"", "type": "node", "attributes": {"model": "a\u001Fb"}}]})");
    const std::string svg = xeqhost::model_picture_svg(m.model());
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "picture.svg", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr) << svg;
    xmlFreeDoc(doc);
    EXPECT_NE(svg.find("rone"), std::string::npos);
    EXPECT_NE(svg.find("&lt;two&gt;&amp;&quot;"), std::string::npos);
    EXPECT_NE(svg.find(long_text.substr(0, 510) + ")"), std::string::npos) << "cut before the é it would split";
}

} // namespace
