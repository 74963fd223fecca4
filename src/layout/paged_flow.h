// The page grid that the layout of a paged document sees: pages of the same content height one
// below the other from the document's top. The pager sets it while it lays a document out, so
// that multi-column text fills the columns of one page before it goes on to the next.
#pragma once

namespace qv {

class THtDocument;

// Sets the page grid of Doc for the lifetime of the scope (the pager's layout passes).
class TPageGridScope {
 public:
  TPageGridScope(const THtDocument& Doc, float ContentHeight);
  ~TPageGridScope();
  TPageGridScope(const TPageGridScope&) = delete;
  TPageGridScope& operator=(const TPageGridScope&) = delete;

 private:
  const THtDocument* FPrevDoc;
  float FPrevHeight;
};

// The content height of the pages Doc is being laid out for; 0 when it is not being paged.
float PageGridHeight(const THtDocument* Doc);

}  // namespace qv
