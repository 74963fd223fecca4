// Template parameters: the text of an "xtemplate" element is a parameter name whose text the
// host's OnGetParam gives at every layout; markup and inner text keep the name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "layout/document.h"
#include "layout/layout_dump.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

const char16_t* kPage =
    u"<!doctype html><body style='margin:0'><p id=p style='margin:0'>Dear <xtemplate>name</xtemplate>, "
    u"<b>hello</b></p></body>";

// The quoted texts of the laid-out lines, in order.
std::string Texts(THtDocument& Doc) {
  std::string r, dump = rtl::UTF16ToUTF8(LayoutBoxTree(Doc));
  for (size_t at = 0, end; at < dump.size(); at = end + 1) {
    end = dump.find('\n', at);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(at, end - at);
    if (line.find("#text") != std::string::npos && line.find('"') != std::string::npos)
      r += line.substr(line.find('"'));
  }
  return r;
}

TTextElement* TemplateText(THtDocument& Doc) {
  for (THtNode* n = Doc.NextNode(); n; n = n->NextNode())
    if (n->FTag == u"xtemplate" && n->GetCount() > 0) return dynamic_cast<TTextElement*>(n->GetNode(0));
  return nullptr;
}

}  // namespace

TEST(TextTemplate, HostGivesTheTextAtEveryLayout) {
  THtDocument doc;
  std::map<String, String> params{{u"name", u"Ms Smith"}};
  std::vector<std::pair<TElement*, String>> asked;
  doc.OnGetParam = [&](TElement* E, const String& Param) {
    asked.push_back({E, Param});
    return params[Param];
  };
  doc.Parse(kPage);
  doc.CalcSize(400, 300);
  TTextElement* t = TemplateText(doc);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Template(), u"name");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().first, t);
  EXPECT_EQ(asked.back().second, u"name");
  EXPECT_EQ(Texts(doc), "\"Dear \"\"Ms Smith\"\", \"\"hello\"");
  // Only the template's text is asked for.
  for (const auto& a : asked) EXPECT_EQ(a.first, t);
  // A new answer shows at the next layout; the template stays.
  params[u"name"] = u"Mr Jones";
  doc.CalcSize(400, 300);
  EXPECT_EQ(Texts(doc), "\"Dear \"\"Mr Jones\"\", \"\"hello\"");
  EXPECT_EQ(t->Template(), u"name");
  // Markup and inner text keep the parameter's name.
  const std::string html = rtl::UTF16ToUTF8(doc.GetElementbyId(u"p")->OuterHTML());
  EXPECT_NE(html.find("<xtemplate>name</xtemplate>"), std::string::npos) << html;
  EXPECT_EQ(html.find("Jones"), std::string::npos) << html;
  EXPECT_EQ(rtl::UTF16ToUTF8(doc.GetElementbyId(u"p")->GetInnerText()), "Dear name, hello");
  // The document keeps templates only for text that exists.
  ASSERT_TRUE(doc.TextTemplates);
  EXPECT_EQ(doc.TextTemplates->size(), 1u);
  doc.GetElementbyId(u"p")->DeleteChild(AsElement(t->FParent));
  EXPECT_TRUE(doc.TextTemplates->empty());
}

TEST(TextTemplate, WithoutAHandlerTheTemplateShows) {
  THtDocument doc;
  doc.Parse(kPage);
  doc.CalcSize(400, 300);
  EXPECT_EQ(Texts(doc), "\"Dear \"\"name\"\", \"\"hello\"");
  // Text outside an xtemplate element has no template.
  for (THtNode* n = doc.NextNode(); n; n = n->NextNode()) {
    auto* t = dynamic_cast<TTextElement*>(n);
    if (t && n->FParent && n->FParent->FTag != u"xtemplate") {
      EXPECT_EQ(t->Template(), u"");
    }
  }
}
