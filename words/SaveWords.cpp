/*
 * Maps the kinds of a failed or refused save to Czech phrases by plain switches. The two functions
 * for a SaveError call each other: the long form puts the path before the short refusal, and the
 * short form hands every fault that is no refusal to the long one. The text in Detail() is put in
 * as it stands.
 */
#include "words/SaveWords.h"

namespace jizdomat {

std::string NonFileNoun(NonFile kind)
{
    switch (kind) {
    case NonFile::Folder:
        return "složka";
    case NonFile::Fifo:
        return "pojmenovaná roura (FIFO)";
    case NonFile::Device:
        return "zařízení";
    case NonFile::Socket:
        return "soket";
    // Shares the general noun below, which also serves a value outside the enum.
    case NonFile::Other:
        break;
    }
    return "zvláštní soubor";
}

std::string RefusalWords(const SaveError& error)
{
    switch (error.Fault()) {
    case SaveFault::ReadOnly:
        return "soubor je jen pro čtení";
    case SaveFault::NoWritePermission:
        return "k souboru nemáte právo zápisu";
    case SaveFault::OtherOwner:
        return "soubor patří uživateli " + error.Detail() + " a po uložení by patřil vám; uložit ho smí jen on";
    case SaveFault::OtherGroup:
        return "soubor patří skupině " + error.Detail() + ", do které nepatříte, a po uložení by ji ztratil";
    case SaveFault::HardLinks:
        return "soubor má " + error.Detail() + " pevné odkazy a uložení by je rozdělilo";
    // The five refusals must keep their own cases above. SaveFailureWords sends exactly those back
    // here, so one falling through to this default would make the two functions call each other
    // without end.
    default:
        return SaveFailureWords(error);
    }
}

std::string SaveFailureWords(const SaveError& error)
{
    const std::string path = error.Path().string();
    std::string words;
    // Each fault needs a case here; without one the text would lack both path and step.
    switch (error.Fault()) {
    case SaveFault::PathUnknown:
        words = "nelze určit úplnou cestu k " + path;
        break;
    case SaveFault::LinkLoop:
        words = "příliš mnoho symbolických odkazů: " + path;
        break;
    case SaveFault::NotRegularFile:
        words = path + " není obyčejný soubor";
        break;
    case SaveFault::ReadOnly:
    case SaveFault::NoWritePermission:
    case SaveFault::OtherOwner:
    case SaveFault::OtherGroup:
    case SaveFault::HardLinks:
        // The refusal comes without path or system reason; the path is added here and the reason
        // below, so neither appears twice.
        words = path + ": " + RefusalWords(error);
        break;
    case SaveFault::CannotCreate:
        words = "nelze vytvořit nový soubor ve složce " + path;
        break;
    case SaveFault::CannotWrite:
        words = "nelze zapsat " + path;
        break;
    case SaveFault::CannotFinish:
        words = "nelze dokončit zápis " + path;
        break;
    case SaveFault::CannotKeepOwner:
        words = "nelze zachovat vlastníka a skupinu souboru " + path;
        break;
    case SaveFault::CannotKeepMode:
        words = "nelze převzít oprávnění souboru " + path;
        break;
    case SaveFault::CannotFlush:
        words = "nelze uložit na disk " + path;
        break;
    case SaveFault::CannotRename:
        words = "nelze nahradit " + path;
        break;
    }
    // The system's own reason, as it words it.
    if (error.code().value() != 0)
        words += ": " + error.code().message();
    // With an error code of 0 the text ends at the phrase, without a colon.
    return words;
}

}  // namespace jizdomat
