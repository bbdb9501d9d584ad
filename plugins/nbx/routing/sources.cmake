# The routing data model, its export file writer and its reader.
list(APPEND NBX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ra_net_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ra_xml_parser.cpp)
# The data model's classes, exported as the plug-in's interface has them
# (nothing calls them through the plug-in: the host has its own writer).
list(APPEND NBX_EXPORTED_CLASSES RaNetData RaIpNetwork RaAtmNetwork RaIpNode RaIpRouteTable
  RaIpRouteEntry RaIpRoutingProcessId RaIpRouteNextHop)
