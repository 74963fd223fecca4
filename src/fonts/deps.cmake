# The font data built into the program (written by tools/gen_font_data.py).
set(_qv_font_res "${CMAKE_SOURCE_DIR}/src/fonts/resources")
qv_add_resources(qv_fonts
  ${_qv_font_res}/ADOBEGLYPH ${_qv_font_res}/DINGBATS ${_qv_font_res}/PDFDOCENCODING ${_qv_font_res}/WINGDINGS
  ${_qv_font_res}/UNICODEPOINTS ${_qv_font_res}/UNICODEJOIN ${_qv_font_res}/CFFSTANDARDSTRINGS)
# The predefined CMaps and the Adobe-GB1 CID table (written by tools/gen_cmaps.py).
file(GLOB _qv_cmap_res "${_qv_font_res}/cmaps/C*")
qv_add_resources(qv_fonts ${_qv_cmap_res} ${_qv_font_res}/GB2312)
