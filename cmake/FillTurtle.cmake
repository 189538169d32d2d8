# The plug-in's Turtle from its template: the control ports as the build's
# generator wrote them from the parameter table (PORTS). The version is the
# manifest's.
# cmake -DTEMPLATE=... -DPORTS=... -DOUTPUT=... -P FillTurtle.cmake
file(READ ${PORTS} VEVARA_CONTROL_PORTS)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
