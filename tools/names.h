// Names seen in real use on the network, for realistic sample data.
#pragma once

#include <array>
#include <string_view>

namespace orven::gen {

// Infrastructure areas first: they get the most files.
inline constexpr std::array<std::string_view, 98> known_areatags = {
    "NODELIST",    "NODEDIFF", "NODEDIFA",   "NODEDIFZ",  "NODELISA",  "NODELISZ",
    "PNTLIST",     "Z2PNT",    "DAILYLST",   "FIDONEWS",  "ECHOLIST",  "RECLISTE",
    "PDNHATCH",    "PDNAI",    "PDNNEWS",    "PDNASM",    "PDNBASIC",  "PDNCEE",
    "PDNDJGPP",    "PDNJAVA",  "PDNOS2",     "PDNOTHER",  "PDNGNU",    "PDNGNDOS",
    "PDNLANG",     "PDNUNIX",  "PDNTECH",    "PDNWIN",    "PDNVBWIN",  "PDNVBDOS",
    "PDNWINNT",    "PLSLACK",  "PASADMIT",   "PASCLNET",  "PASCOMMS",  "PASFILES",
    "PASGRAPH",    "PASNDIFF", "PASNLIST",   "PASOOP",    "AFTNBINKD", "AFTNGED",
    "AFTNMISC",    "BOOK",     "BOOK-DOP",   "ECHOHIST",  "GFD",       "GFD.APP.FILE",
    "GFD.NET.TCP", "KOSBOOK",  "KOSNET",     "NET5020",   "OAPPCOMM",  "OAPPREXX",
    "OAPPUTIL",    "ODRVDEV",  "ODRVSOUND",  "ODRVVIDEO", "OLANLS",    "OLANOTH",
    "OSYSCSD4",    "OSYSDOC",  "OSYSUTIL",   "PNT5020",   "R50-LIST",  "R50PNT",
    "R50ROUTE",    "RAILWAYS", "TVANNOUNCE", "XOFCELIST", "XOFCFELST", "XOFCHUBSLST",
    "MU.AREALIST", "FIDO_DE",  "NET2452",    "FIDOGATE",  "CFOS",      "24000",
    "UNKNOWN",     "PDNDOS",   "PDNGAMES",   "PASUTIL",   "OSYSFIX",   "ODRVNET",
    "OAPPGAME",    "AFTNNEWS", "R50DOC",     "GFD.DOC",   "NET2450",   "NET5030",
    "XOFCINFO",    "PDNSRC",   "PASDOC",     "BOOKNEWS",  "OLANTCP",   "OSYSWARP",
    "ODRVPRN",
};

// Pieces for synthetic tags beyond the known ones: family prefix + topic (+ number).
inline constexpr std::array<std::string_view, 14> tag_families = {
    "PDN", "PAS", "OAPP", "OSYS", "ODRV", "OLAN", "GFD.",
    "R50", "NET", "XOFC", "AFTN", "BOOK", "KOS",  "FIDO"};
// Joined to a family these give tags such as "PDN" + "TOOL" = "PDNTOOL". The 14 families and 24
// topics make 336 pairs, and some of them, such as "PASUTIL" and "GFD.DOC", are already in
// known_areatags, so a joined tag is not necessarily a new one. No family or topic is longer than
// four characters, which keeps a tag without a number within eight.
inline constexpr std::array<std::string_view, 24> tag_topics = {
    "UTIL", "DOC", "GAME", "MISC", "NEWS", "SRC", "TOOL", "COMM", "EDIT", "LIB", "FONT", "PRN",
    "NET",  "TCP", "MAIL", "BBS",  "ARC",  "VIR", "GFX",  "SND",  "DEV",  "FIX", "INFO", "LIST"};

// Archive names of program areas (8.3, extension added separately).
inline constexpr std::array<std::string_view, 20> file_stems = {
    "BINKD",    "PCBFX", "QNODE",    "PDT_",   "FBBGA",   "SDNKIT", "PDNINFO",
    "R24AREAS", "FNEWS", "ELST",     "GED",    "XLAXNDL", "SQUISH", "TMAIL",
    "HPT",      "HTICK", "FASTECHO", "ALLFIX", "MAKENL",  "TOSSCAN"};
// ".ZIP" is listed three times out of six, so an even pick over the array yields it half the time;
// removing the repeats would change that share.
inline constexpr std::array<std::string_view, 6> archive_extensions = {".ZIP", ".RAR", ".ARJ",
                                                                       ".LZH", ".ZIP", ".ZIP"};

// The entries below are filled in by position and all four members have the same type, so
// reordering the members would change the addresses without a compile error.
struct known_addr {
  unsigned zone, net, node, point;
};
// {2, 5020, 960, 1} is point 1 of the node in the first entry, so the two differ only in point and
// a comparison that leaves it out would merge them. The size is fixed at 16: an extra entry needs
// a larger number to compile, while removing one without lowering it leaves an all-zero address at
// the end.
inline constexpr std::array<known_addr, 16> known_uplinks = {{
    {2, 5020, 960, 0},
    {1, 18, 14, 0},
    {2, 5020, 960, 1},
    {1, 103, 705, 0},
    {2, 2452, 110, 0},
    {2, 5080, 159, 1},
    {1, 1, 23, 0},
    {2, 203, 0, 0},
    {1, 141, 840, 0},
    {1, 2320, 38, 0},
    {2, 2, 2, 0},
    {2, 2499, 999, 0},
    {2, 420, 85, 0},
    {2, 4800, 42, 0},
    {2, 5080, 80, 0},
    {3, 632, 348, 0},
}};

}  // namespace orven::gen
