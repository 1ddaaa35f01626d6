// The page's one style sheet, inline.
#pragma once

#include <string_view>

namespace orven {

// write_head puts this unescaped into a style element, so it must not contain that element's end
// tag. The class names are those written in html_page.cc and have to change together with them.
// Colours are variables on :root, which the dark and print blocks set again; all these rules weigh
// the same and the last match wins, so print must stay after dark, or a reader with a dark scheme
// would print dark panels. Trend lines use currentColor and thus follow --text. A top table never
// gets narrower than 34rem: on a small screen it scrolls inside .scroll.
inline constexpr std::string_view PAGE_STYLE = R"css(
:root { color-scheme: light dark; --text: #222; --muted: #555; --back: #fafafa;
  --panel: #fff; --rule: #ccc; --stripe: #f0f0f0; }
@media (prefers-color-scheme: dark) {
  :root { --text: #e8e8e8; --muted: #aaa; --back: #161616; --panel: #222;
    --rule: #444; --stripe: #2a2a2a; }
}
* { box-sizing: border-box; }
body { margin: 0 auto; padding: 1rem; max-width: 1000px; font-family: sans-serif;
  line-height: 1.4; color: var(--text); background: var(--back); }
h1 { font-size: 1.5rem; margin: 0.5rem 0; }
h2 { font-size: 1.25rem; margin: 2rem 0 0.5rem; border-bottom: 1px solid var(--rule); }
h3 { font-size: 1rem; margin: 1rem 0 0.25rem; }
.meta { color: var(--muted); margin: 0.25rem 0; }
figure { margin: 1rem 0; }
figure > svg { display: block; width: 100%; height: auto; border-radius: 4px;
  border: 1px solid var(--rule); }
.scroll { overflow-x: auto; max-width: 100%; border: 1px solid var(--rule);
  border-radius: 4px; background: var(--panel); }
table { border-collapse: collapse; width: 100%; font-size: 0.9rem; }
table.top { table-layout: fixed; min-width: 34rem; }
table.top th:first-child { width: 34%; overflow: hidden; text-overflow: ellipsis; }
caption { text-align: left; font-weight: bold; padding: 0.4rem 0.5rem; }
th, td { padding: 0.25rem 0.5rem; text-align: right; white-space: nowrap; }
th[scope="row"], th.name, td.none { text-align: left; font-weight: normal; }
thead th { border-bottom: 1px solid var(--rule); font-weight: bold; }
tbody tr:nth-child(even) { background: var(--stripe); }
tfoot td, tfoot th { border-top: 1px solid var(--rule); font-weight: bold; }
svg.trend { width: 96px; height: 20px; vertical-align: middle; }
.grid { display: grid; grid-template-columns: 1fr; gap: 0.75rem; }
/* A chart shrunk to a phone's width is too small to read: it keeps a
   legible width and scrolls in its own box, as the tables do. */
@media screen and (max-width: 640px) {
  figure { overflow-x: auto; }
  figure > svg { min-width: 640px; }
}
footer { margin-top: 2rem; color: var(--muted); font-size: 0.85rem; }
@media print {
  :root { --text: #000; --muted: #333; --back: #fff; --panel: #fff; --rule: #999;
    --stripe: #eee; }
  body { max-width: none; padding: 0; }
  h2, h3 { break-after: avoid; }
  figure, .scroll { break-inside: avoid; }
  .scroll { overflow: visible; }
}
)css";

}  // namespace orven
