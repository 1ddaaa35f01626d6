// The web page: one self-contained HTML5 file that a sysop can publish as
// it is. The four charts inline (plot/svg_writer.h, embedded), the tables
// of the busiest areas and uplinks with their trends, the quiet areas, when
// it was made and what span the file covers.
//
// Nothing is loaded from anywhere: no scripts, fonts, style sheets or
// images, and a Content-Security-Policy that allows none of them; the
// only URL in it is the SVG namespace. The styles follow the reader's dark
// scheme (the charts stay light panels, as their own backgrounds are) and
// print without the page's colours. Every text from the file goes through
// write_xml_text, which escapes all that HTML would take for markup.
#pragma once

#include "common/report_stream.h"
#include "common/stat_rec.h"
#include "platform/code_page.h"
#include "plot/options.h"
#include "plot/page_traffic.h"

namespace orven {

struct PageInfo {
  const PlotSettings& settings;  // the grouping of the charts, the masks
  rec_date today;
  const CodePage& code_page;
  std::uint64_t records = 0;  // read from the file
};

void write_html_page(ReportStream& out, const PageTraffic& traffic, const PageInfo& info);

}  // namespace orven
