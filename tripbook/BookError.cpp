/*
 * Turns a WorkbookError from the workbook codec into the Czech BookError the user reads.
 * BookErrorFor chooses the sentence by what failed, reading or saving, and BookReasonFor supplies
 * the clause that goes inside it. A fault of the OLE2 container is passed on to ContainerReason,
 * which switches over a second, finer enum. Nothing here keeps state: each text is built from the
 * error and the path alone.
 */
#include "tripbook/BookError.h"

#include "words/SaveWords.h"

#include <string>
#include <system_error>

namespace jizdomat {

namespace {

// " (the system's reason)", or nothing when the system gave none.
std::string SystemReason(int error)
{
    // Zero means that no errno was recorded; its own message would put a word of success inside a
    // report of failure.
    return error == 0 ? std::string() : " (" + std::generic_category().message(error) + ")";
}

// Meant for errors whose Fault() is Container. Errno is added only where the system refused to
// open, read or write; the other cases describe the file's contents, and only the unwritable name
// also quotes Detail().
std::string ContainerReason(const WorkbookError& error)
{
    using biff::CompoundFileFault;
    switch (error.ContainerFault()) {
    case CompoundFileFault::CannotOpen:
        return "soubor nelze otevřít" + SystemReason(error.Errno());
    case CompoundFileFault::NotCompoundFile:
        return "není to soubor OLE2";
    case CompoundFileFault::CannotRead:
        return "soubor nelze přečíst" + SystemReason(error.Errno());
    case CompoundFileFault::HeaderMissing:
        return "hlavička souboru OLE2 chybí";
    case CompoundFileFault::UnknownSectorSize:
        return "soubor OLE2 má neznámou velikost sektoru";
    case CompoundFileFault::BrokenSectorChain:
        return "řetěz sektorů souboru OLE2 je přerušený";
    case CompoundFileFault::TruncatedSectorTable:
        return "tabulka sektorů souboru OLE2 je useknutá";
    case CompoundFileFault::DirectoryTooDeep:
        return "adresář souboru OLE2 je zanořený příliš hluboko";
    case CompoundFileFault::TruncatedDirectory:
        return "adresář souboru OLE2 je useknutý";
    case CompoundFileFault::NoRootEntry:
        return "adresář souboru OLE2 nemá kořen";
    case CompoundFileFault::StreamUnreadable:
        return "datový proud souboru OLE2 nelze přečíst";
    case CompoundFileFault::StreamTruncated:
        return "datový proud souboru OLE2 je useknutý";
    case CompoundFileFault::EntryUnopenable:
        return "položku souboru OLE2 nelze otevřít";
    case CompoundFileFault::NoWorkbookStream:
        return "neobsahuje data sešitu Excel 97-2003 (\"Workbook\")";
    case CompoundFileFault::EntryNameUnwritable:
        return "název položky souboru OLE2 \"" + error.Detail() + "\" nelze zapsat";
    case CompoundFileFault::DuplicateEntryName:
        return "dvě položky souboru OLE2 mají týž název";
    case CompoundFileFault::CannotWrite:
        return "soubor OLE2 nelze zapsat" + SystemReason(error.Errno());
    }
    // Reached only by a value that matches no case. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point out a newly added fault.
    return "soubor OLE2 nelze použít";
}

}  // namespace

// The result is a clause without a closing full stop, since BookErrorFor adds the punctuation
// around it. A new text must read well after a colon.
std::string BookReasonFor(const WorkbookError& error)
{
    switch (error.Fault()) {
    case WorkbookFault::Container:
        return ContainerReason(error);
    case WorkbookFault::RecordTooShort:
        return "záznam je kratší než jeho pole";
    case WorkbookFault::SheetNotWhereStated:
        return "list nezačíná tam, kde to sešit udává";
    case WorkbookFault::StreamEndsInRecord:
        return "data sešitu končí uprostřed záznamu";
    case WorkbookFault::StreamEndsBeforeEof:
        return "data sešitu končí před svým koncovým záznamem";
    case WorkbookFault::NotBiff8:
        return "není ve formátu Excel 97-2003 (BIFF8)";
    case WorkbookFault::PasswordProtected:
        return "je chráněn heslem";
    case WorkbookFault::NoCellFormats:
        return "neobsahuje žádné formáty buněk";
    case WorkbookFault::SharedTextSplitInChar:
        return "sdílený text je přerušen uprostřed znaku";
    case WorkbookFault::SharedTextsEndInText:
        return "tabulka sdílených textů končí uprostřed textu";
    case WorkbookFault::SheetEndsBeforeEof:
        return "list končí před svým koncovým záznamem";
    case WorkbookFault::MultiCellLengthWrong:
        return "záznam MULRK nebo MULBLANK má chybnou délku";
    case WorkbookFault::MultiCellPastLastColumn:
        return "záznam MULRK nebo MULBLANK přesahuje poslední sloupec";
    case WorkbookFault::CellOutsideSheet:
        return "záznam buňky leží ve sloupci mimo list";
    case WorkbookFault::TooManyFormats:
        return "sešit už má nejvíce formátů buněk, kolik Excel dovolí";
    case WorkbookFault::NoPath:
        return "není zvolen žádný soubor";
    case WorkbookFault::SaveFailed:
        // The save's own error is dereferenced only when the workbook error carries one; otherwise
        // its detail text stands in.
        return error.SaveFailure() ? SaveFailureWords(*error.SaveFailure()) : error.Detail();
    }
    // A fault without a case still yields whatever detail the codec gave.
    return error.Detail();
}

BookError BookErrorFor(const WorkbookError& error)
{
    // For callers without a path of their own: the message names the path stored in the error.
    return BookErrorFor(error, error.Path());
}

BookError BookErrorFor(const WorkbookError& error, const std::string& path)
{
    // The kind is tested before the path, so the wording for an empty path belongs to saving
    // alone. NotBiff8 for "a.xls" gives: Soubor "a.xls" nelze přečíst jako sešit Excel 97-2003
    // (.xls): není ve formátu Excel 97-2003 (BIFF8), then the sentence that nothing was changed.
    if (error.WhatFailed() == WorkbookError::Kind::Unreadable) {
        return BookError("Soubor \"" + path + "\" nelze přečíst jako sešit Excel 97-2003 (.xls): " +
                         BookReasonFor(error) + ". Soubor zůstal beze změny a jízdy nebyly zapsány.");
    }
    // Without a path there is no name to quote, so the fault is not consulted and the whole
    // message is fixed.
    if (path.empty()) {
        return BookError("Sešit nelze uložit: není zvolen žádný soubor.");
    }
    return BookError("Sešit \"" + path + "\" nelze uložit: " + BookReasonFor(error) + ".");
}

}  // namespace jizdomat
