// Every kind of fault the codec, the compound file and the safe replace report reaches the user
// as a Czech message that names the book; the texts stay the ones users know.
#include "tripbook/BookError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace jizdomat::test {
namespace {

using biff::CompoundFileError;
using biff::CompoundFileFault;

// The space and the accented letters check that the path comes through into the messages
// unchanged.
const std::string kBook = "/home/řidič/kniha jízd.xls";

// The kinds by their numbers, first to last: a kind added at the end is
// covered once the last one named here moves with it.
std::vector<WorkbookError> EveryFault(WorkbookError::Kind kind)
{
    // The casts from int need enums that count from 0 without gaps. A kind put in before the last
    // one is covered by itself.
    std::vector<WorkbookError> errors;
    for (int f = 0; f <= static_cast<int>(CompoundFileFault::CannotWrite); ++f) {
        // Each compound file fault is made twice, with an errno and with a detail text, since the
        // message may be put together differently for the two.
        errors.emplace_back(kind, kBook, CompoundFileError(static_cast<CompoundFileFault>(f), EIO));
        errors.emplace_back(kind, kBook, CompoundFileError(static_cast<CompoundFileFault>(f), "detail"));
    }
    for (int f = 0; f <= static_cast<int>(SaveFault::CannotRename); ++f) {
        errors.emplace_back(kind, kBook, SaveError(static_cast<SaveFault>(f), kBook, EACCES, "detail"));
    }
    for (int f = 0; f <= static_cast<int>(WorkbookFault::SaveFailed); ++f) {
        // Container is left out here: faults of the compound file come from the first loop, which
        // passes a CompoundFileError with a fault of its own.
        if (static_cast<WorkbookFault>(f) != WorkbookFault::Container) {
            errors.emplace_back(kind, kBook, static_cast<WorkbookFault>(f), "detail");
        }
    }
    return errors;
}

// Runs all faults under both kinds, since the sentence around the reason depends on whether the
// book could not be read or could not be saved.
TEST(BookError, EveryFaultKindGetsACzechMessageThatNamesTheBook)
{
    for (const WorkbookError::Kind kind : {WorkbookError::Kind::Unreadable, WorkbookError::Kind::Unsaved}) {
        for (const WorkbookError& error : EveryFault(kind)) {
            // The reason is the cause alone, the message is the whole sentence built around it.
            // The last check below ties the two together, so a message that drops or rewords the
            // reason fails.
            const std::string reason = BookReasonFor(error);
            const std::string message = BookErrorFor(error).what();
            EXPECT_FALSE(reason.empty()) << error.what();
            // Equal texts would mean that the fault has no user text and what() was passed on.
            EXPECT_NE(reason, error.what()) << "the developer's words reach the user: " << reason;
            EXPECT_NE(message.find("\"" + kBook + "\""), std::string::npos) << message;
            EXPECT_NE(message.find(reason), std::string::npos) << message;
        }
    }
}

// Pins whole messages, so a change of wording, punctuation or order fails here even where the test
// above still passes. The Unreadable messages end by saying that the file is unchanged and no
// trips were written; the Unsaved ones end with the reason.
TEST(BookError, KindsKeepTheUsersWords)
{
    using Kind = WorkbookError::Kind;
    // The English endings are the system's words for EACCES and ENOSPC in the "C" locale, in which
    // a program starts. A save fault also names its own path: the temporary file for CannotFlush,
    // the book a second time for OtherOwner, where the detail is the owner's name. With an empty
    // path the message leaves out the quoted name altogether instead of showing empty quotes.
    const struct {
        WorkbookError error;
        std::string message;
    } cases[] = {
        {WorkbookError(Kind::Unreadable, kBook, WorkbookFault::PasswordProtected),
         "Soubor \"" + kBook +
             "\" nelze přečíst jako sešit Excel 97-2003 (.xls): je chráněn heslem. Soubor zůstal beze změny a jízdy "
             "nebyly zapsány."},
        {WorkbookError(Kind::Unreadable, kBook, CompoundFileError(CompoundFileFault::HeaderMissing)),
         "Soubor \"" + kBook +
             "\" nelze přečíst jako sešit Excel 97-2003 (.xls): hlavička souboru OLE2 chybí. Soubor zůstal beze "
             "změny a jízdy nebyly zapsány."},
        {WorkbookError(Kind::Unreadable, kBook, CompoundFileError(CompoundFileFault::CannotOpen, EACCES)),
         "Soubor \"" + kBook +
             "\" nelze přečíst jako sešit Excel 97-2003 (.xls): soubor nelze otevřít (Permission denied). Soubor "
             "zůstal beze změny a jízdy nebyly zapsány."},
        {WorkbookError(Kind::Unreadable, kBook, CompoundFileError(CompoundFileFault::NotCompoundFile)),
         "Soubor \"" + kBook +
             "\" nelze přečíst jako sešit Excel 97-2003 (.xls): není to soubor OLE2. Soubor zůstal beze změny a "
             "jízdy nebyly zapsány."},
        {WorkbookError(Kind::Unsaved, kBook, CompoundFileError(CompoundFileFault::EntryNameUnwritable, "Kniha")),
         "Sešit \"" + kBook + "\" nelze uložit: název položky souboru OLE2 \"Kniha\" nelze zapsat."},
        {WorkbookError(Kind::Unsaved, kBook, WorkbookFault::TooManyFormats),
         "Sešit \"" + kBook + "\" nelze uložit: sešit už má nejvíce formátů buněk, kolik Excel dovolí."},
        {WorkbookError(Kind::Unsaved, kBook, SaveError(SaveFault::CannotFlush, "/home/řidič/.x.tmp", ENOSPC)),
         "Sešit \"" + kBook + "\" nelze uložit: nelze uložit na disk /home/řidič/.x.tmp: No space left on device."},
        {WorkbookError(Kind::Unsaved, kBook, SaveError(SaveFault::OtherOwner, kBook, EACCES, "jana")),
         "Sešit \"" + kBook + "\" nelze uložit: " + kBook +
             ": soubor patří uživateli jana a po uložení by patřil vám; uložit ho smí jen on: Permission denied."},
        {WorkbookError(Kind::Unsaved, "", WorkbookFault::NoPath), "Sešit nelze uložit: není zvolen žádný soubor."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BookErrorFor(c.error).what(), c.message);
    }
}

}  // namespace
}  // namespace jizdomat::test
