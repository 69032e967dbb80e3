// --server and --nominatim-url, shared by the commands that look up addresses.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <optional>
#include <string>

#include "nominatim/NominatimServers.h"

namespace jizdomat::cli {

struct ServerChoice {
    NominatimServer server = NominatimServer::OpenStreetMap;
    NominatimServers servers;
    std::string strOfflinePlacesPath;  // --server offline: the offline places file, no server
};

class ServerOptions {
public:
    explicit ServerOptions(QCommandLineParser& parser);

    // The chosen server with the stored base URLs, the chosen one replaced by
    // --nominatim-url; nothing (after one line on stderr) for an unknown server
    // or a URL given with the offline places.
    std::optional<ServerChoice> Read(const QCommandLineParser& parser) const;

private:
    QCommandLineOption m_server;
    QCommandLineOption m_url;
};

}  // namespace jizdomat::cli
