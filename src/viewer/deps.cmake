# The labels of the e-invoice grid.
qv_add_resources(qv_viewer ${CMAKE_SOURCE_DIR}/src/viewer/resources/EBillWords)
