// The names of the routing export file (".atv.xml"): its elements, their
// attributes and the protocols, as the analysis writes and reads them. The
// host's writer, reader and check take them from here and nowhere else.
//
//   <?xml version="1.0"?>
//   <NetData>
//   <IpNetwork>
//   <IpNode hname="top.site.r1">                  a router's block, then
//   <IpConfig gateway="false" cloud="false"/>     one empty line
//   <IpRteTable>
//   <IpRteEntry addr="10.1.0.0" mask="255.255.0.0" prot="ospf" process="1">
//   <IpNextHop addr="10.0.0.2" metric="20" time="13.75"/>
//   </IpRteEntry>
//   </IpRteTable>
//   </IpNode>
//
//   </IpNetwork>
//   </NetData>
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/routing_table.hpp"

namespace routeexport::names {

// Elements, outermost first.
inline constexpr std::string_view kRoot = "NetData";
inline constexpr std::string_view kNetwork = "IpNetwork";
inline constexpr std::string_view kRouter = "IpNode";
inline constexpr std::string_view kConfig = "IpConfig";
inline constexpr std::string_view kTable = "IpRteTable";
inline constexpr std::string_view kRoute = "IpRteEntry";
inline constexpr std::string_view kNextHop = "IpNextHop";
inline constexpr std::string_view kElements[] = {kRoot, kNetwork, kRouter, kConfig, kTable, kRoute, kNextHop};

// Attributes, in the order they are written.
inline constexpr std::string_view kHname = "hname";     // IpNode: the router's hierarchical name
inline constexpr std::string_view kGateway = "gateway"; // IpConfig, "true" or "false"
inline constexpr std::string_view kCloud = "cloud";     // IpConfig, "true" or "false"
inline constexpr std::string_view kAddr = "addr";       // IpRteEntry (destination), IpNextHop: dotted quad
inline constexpr std::string_view kMask = "mask";       // IpRteEntry: dotted mask
inline constexpr std::string_view kProt = "prot";       // IpRteEntry: a protocol name below
inline constexpr std::string_view kProcess = "process"; // IpRteEntry: decimal, -1 for none
inline constexpr std::string_view kMetric = "metric";   // IpNextHop: decimal
inline constexpr std::string_view kTime = "time";       // IpNextHop: seconds as printf's %g, -1 for none

} // namespace routeexport::names

namespace routeexport {

// The protocols by the names the analysis knows (exactly, in lower case);
// it reads any other name as "none".
struct ProtocolName {
    routesim::Protocol protocol;
    const char* name;
};
inline constexpr ProtocolName kProtocolNames[] = {
    {routesim::Protocol::None, "none"},     {routesim::Protocol::Rip, "rip"},
    {routesim::Protocol::Igrp, "igrp"},     {routesim::Protocol::Ospf, "ospf"},
    {routesim::Protocol::Bgp, "bgp"},       {routesim::Protocol::Eigrp, "eigrp"},
    {routesim::Protocol::Isis, "isis"},     {routesim::Protocol::Static, "static"},
    {routesim::Protocol::Direct, "direct"},
};

const char* protocol_name(routesim::Protocol protocol);
// A route's protocol as the commands print it: its name, and its process
// where the file gives one ("ospf 10").
std::string protocol_text(const routesim::Route& route);
// The protocol a file's name stands for; nothing for a name the analysis
// does not know.
std::optional<routesim::Protocol> protocol_named(std::string_view name);

} // namespace routeexport
