# The routing data model, its export file writer and its reader.
list(APPEND NBX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ra_net_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ra_xml_parser.cpp)
# The writer's classes, exported for the host's simulation.
list(APPEND NBX_EXPORTED_CLASSES RaNetData RaIpNetwork RaAtmNetwork RaIpNode RaIpRouteTable
  RaIpRouteEntry RaIpRoutingProcessId RaIpRouteNextHop)
