// The model's picture is well-formed XML whatever texts the model holds:
// names with control characters, texts cut to the host's buffers.
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <string>

#include "model_fixture.hpp"
#include "model_picture.hpp"

namespace {

// No plug-in declares a style here: every path gets the host's own.
std::string picture_of(XeqT_Model_Handle model) {
    static const xeqhost::PathStyle kDefault;
    return xeqhost::model_picture_svg(
        model, xeqhost::model_layout(model),
        [](const std::string&) -> const xeqhost::PathStyle& { return kDefault; });
}

TEST(ModelPicture, IsWellFormedXmlWhateverTheModelsTextsHold) {
    std::string long_text;
    for (int i = 0; i < 300; ++i)
        long_text += "\xC3\xA9"; // cut at 511 bytes, inside an é, before it was mended
    ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "picture", "objects": [
        {"name": "top.r\u0001one", "type": "node", "attributes": {"model": ")" +
                   long_text + R"("}},
        {"name": "top.<two>&\"", "type": "node", "attributes": {"model": "a\u001Fb"}}]})");
    const std::string svg = picture_of(m.model());
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "picture.svg", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr) << svg;
    xmlFreeDoc(doc);
    EXPECT_NE(svg.find("rone"), std::string::npos);
    EXPECT_NE(svg.find("&lt;two&gt;&amp;&quot;"), std::string::npos);
    EXPECT_NE(svg.find(long_text.substr(0, 510) + ")"), std::string::npos)
        << "cut before the é it would split";
}

// A subnet's box holds the nodes named under it, nested subnets' included,
// and no node of a subnet whose name only starts the same.
TEST(ModelPicture, SubnetBoxesHoldTheirNodesOnly) {
    ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "subnets", "objects": [
        {"name": "top.a", "type": "subnet"}, {"name": "top.a.b", "type": "subnet"}, {"name": "top.ab", "type": "subnet"},
        {"name": "top.a.n1", "type": "node", "position": [0, 0]},
        {"name": "top.a.b.n2", "type": "node", "position": [100, 100]},
        {"name": "top.ab.n3", "type": "node", "position": [500, 500]}]})");
    const std::string svg = picture_of(m.model());
    const auto box = [&](const std::string& rect, const char* label) {
        const size_t at = svg.find("<g class=\"subnet\"><rect " + rect);
        EXPECT_NE(at, std::string::npos) << label << "\n" << svg;
        const std::string name = std::string(">") + label + "</text>";
        EXPECT_EQ(svg.find(name, at), svg.find("</text>", at) + 7 - name.size()) << "the box's own label";
    };
    box(R"(x="-42.0" y="-42.0" width="184.0" height="184.0")", "a");
    box(R"(x="58.0" y="58.0" width="84.0" height="84.0")", "b");
    box(R"(x="458.0" y="458.0" width="84.0" height="84.0")", "ab");
}

} // namespace
