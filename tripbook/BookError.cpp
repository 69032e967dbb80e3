#include "tripbook/BookError.h"

#include <string>

namespace jizdomat {

BookError BookErrorFor(const WorkbookError& error)
{
    const std::string& path = error.Path();
    if (error.WhatFailed() == WorkbookError::Kind::Unreadable) {
        return BookError("Soubor \"" + path + "\" nelze přečíst jako sešit Excel 97-2003 (.xls): " + error.what() +
                         ". Soubor zůstal beze změny a jízdy nebyly zapsány.");
    }
    if (path.empty()) {
        return BookError("Sešit nelze uložit: není zvolen žádný soubor.");
    }
    return BookError("Sešit \"" + path + "\" nelze uložit: " + error.what() + ".");
}

}  // namespace jizdomat
