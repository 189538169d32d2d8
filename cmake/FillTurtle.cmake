# The plug-in's Turtle from its template: the control ports as the build's
# generator wrote them from the parameter table (PORTS), and the version.
# cmake -DTEMPLATE=... -DPORTS=... -DOUTPUT=... -DPROJECT_VERSION_MINOR=...
#       -DPROJECT_VERSION_PATCH=... -P FillTurtle.cmake
file(READ ${PORTS} VEVARA_CONTROL_PORTS)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
