/*
 * Registers the two options with a command's parser and later turns their parsed values into a
 * ServerChoice. The constructor has to run before the parse and Read after it, on the same parser.
 * The offline choice returns early with just the places path filled in.
 */
#include "cli/ServerOptions.h"

#include <QCoreApplication>

#include "cli/CommandLine.h"
#include "profile/Profile.h"

namespace jizdomat::cli {

ServerOptions::ServerOptions(QCommandLineParser& parser)
    : m_server("server",
               "The Nominatim server: osm (default) or mapquest; or offline, the places shipped with "
               "the program (GeoNames' towns, no request).",
               "NAME", "osm"),
      m_url("nominatim-url", "Base URL (scheme://host[:port]/) of the chosen server, e.g. a self-hosted Nominatim.",
            "URL")
{
    parser.addOptions({m_server, m_url});
}

std::optional<ServerChoice> ServerOptions::Read(const QCommandLineParser& parser) const
{
    const QString name = parser.value(m_server);
    if (name != "osm" && name != "mapquest" && name != "offline") {
        PrintError("--server takes osm, mapquest or offline, not '" + name + "'.");
        return std::nullopt;
    }
    ServerChoice choice;
    if (name == "offline") {
        if (parser.isSet(m_url)) {
            PrintError("--nominatim-url names a server; --server offline asks none.");
            return std::nullopt;
        }
        // The path depends on the application name, so that must be set before Read runs.
        choice.strOfflinePlacesPath = OfflinePlacesPath(QCoreApplication::applicationName());
        return choice;
    }
    // The check above leaves osm or mapquest here.
    choice.server = name == "osm" ? NominatimServer::OpenStreetMap : NominatimServer::MapQuest;
    choice.servers = ReadNominatimServers(QCoreApplication::applicationName());
    if (parser.isSet(m_url)) {
        // Changes this choice's copy of the address, taken as typed.
        choice.servers.BaseUrl(choice.server) = parser.value(m_url).toStdString();
    }
    return choice;
}

}  // namespace jizdomat::cli
