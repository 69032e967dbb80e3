#include "cli/ServerOptions.h"

#include <QCoreApplication>

#include "cli/CommandLine.h"
#include "records/Profile.h"

namespace jizdomat::cli {

ServerOptions::ServerOptions(QCommandLineParser& parser)
    : m_server("server", "The Nominatim server: osm (default) or mapquest.", "NAME", "osm"),
      m_url("nominatim-url", "Base URL (scheme://host[:port]/) of the chosen server, e.g. a self-hosted Nominatim.",
            "URL")
{
    parser.addOptions({m_server, m_url});
}

std::optional<ServerChoice> ServerOptions::Read(const QCommandLineParser& parser) const
{
    const QString name = parser.value(m_server);
    if (name != "osm" && name != "mapquest") {
        PrintError("--server takes osm or mapquest, not '" + name + "'.");
        return std::nullopt;
    }
    ServerChoice choice;
    choice.nServer = name == "osm" ? 0 : 1;
    choice.servers = ReadNominatimServers(QCoreApplication::applicationName());
    if (parser.isSet(m_url)) {
        std::string& base = choice.nServer == 0 ? choice.servers.strOsmBaseUrl : choice.servers.strMapQuestBaseUrl;
        base = parser.value(m_url).toStdString();
    }
    return choice;
}

}  // namespace jizdomat::cli
