# ---- The preset shape definitions, built into the program ----
qv_add_resources(qv_office_drawing ${CMAKE_SOURCE_DIR}/src/office/drawing/resources/presetshapedefinitions.xml)
