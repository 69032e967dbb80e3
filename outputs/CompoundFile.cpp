/*
 * Turns an OLE2 container into a tree of named byte blocks in memory and writes such a tree back
 * through libgsf. Reading opens the path, wraps it as a storage and walks it depth first, lifting
 * the root's workbook stream out of the tree into its own field. Writing runs the other way: class
 * id, workbook, remaining entries, then the closing of the container. Failures are thrown as
 * CompoundFileError, and owning pointers release the libgsf objects on the way out.
 */
#include "outputs/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

#include <memory>
#include <strings.h>

namespace jizdomat::biff {

namespace {

// Drops one reference rather than destroying the object, so an object that libgsf still refers to
// lives on after its pointer here is gone.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// libgsf logs its own complaints about a damaged file on stderr; the caller
// reports the file in its own words, so they are dropped while a file is read.
class QuietGsfLog {
public:
    QuietGsfLog()
        : handler_(g_log_set_handler("libgsf:msole", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                     [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr))
    {
    }
    ~QuietGsfLog() { g_log_remove_handler("libgsf:msole", handler_); }
    QuietGsfLog(const QuietGsfLog&) = delete;
    QuietGsfLog& operator=(const QuietGsfLog&) = delete;

private:
    // The id GLib gave for the handler; removal needs it together with the same log domain.
    guint handler_;
};

// The result is a copy, so it stays usable after the error is freed. A null error or a null
// message gives the fallback.
std::string Describe(GError* error, const char* fallback)
{
    return error != nullptr && error->message != nullptr ? error->message : fallback;
}

Bytes ReadStream(GsfInput* input)
{
    const gsf_off_t size = gsf_input_size(input);
    if (size < 0) {
        throw CompoundFileError("datový proud souboru OLE2 nelze přečíst");
    }
    Bytes data(static_cast<std::size_t>(size));
    // An empty stream skips the read, because a null result is taken as truncation.
    if (size > 0 && gsf_input_read(input, data.size(), data.data()) == nullptr) {
        throw CompoundFileError("datový proud souboru OLE2 je useknutý");
    }
    return data;
}

// `workbook` is written through only when `skipWorkbook` is true, which is why nested calls can
// pass nullptr. A stream called "Workbook" inside a nested storage therefore stays an ordinary
// entry.
std::vector<CompoundEntry> ReadChildren(GsfInfile* storage, bool skipWorkbook, Bytes* workbook)
{
    std::vector<CompoundEntry> entries;
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(storage, i);
        GObjectPtr<GsfInput> child(gsf_infile_child_by_index(storage, i));
        if (!child || name == nullptr) {
            throw CompoundFileError("položku souboru OLE2 nelze otevřít");
        }
        // Streams are infiles too, with no children count.
        const bool storage = GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
        // Writers differ in the case of the name ("Workbook", "WORKBOOK").
        if (skipWorkbook && !storage && strcasecmp(name, "Workbook") == 0) {
            *workbook = ReadStream(child.get());
            continue;
        }
        CompoundEntry entry;
        entry.name = name;
        if (storage) {
            entry.isStorage = true;
            entry.children = ReadChildren(GSF_INFILE(child.get()), false, nullptr);
        } else {
            entry.data = ReadStream(child.get());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Children are created in list order and closed before their parent storage is. An empty stream
// skips the write but is still created and closed, so its name survives.
void WriteChildren(GsfOutfile* storage, const std::vector<CompoundEntry>& entries)
{
    for (const CompoundEntry& entry : entries) {
        GObjectPtr<GsfOutput> child(gsf_outfile_new_child(storage, entry.name.c_str(), entry.isStorage));
        if (!child) {
            throw CompoundFileError("položku souboru OLE2 nelze zapsat");
        }
        if (entry.isStorage) {
            WriteChildren(GSF_OUTFILE(child.get()), entry.children);
        } else if (!entry.data.empty() && !gsf_output_write(child.get(), entry.data.size(), entry.data.data())) {
            throw CompoundFileError("datový proud souboru OLE2 nelze zapsat");
        }
        if (!gsf_output_close(child.get())) {
            throw CompoundFileError("datový proud souboru OLE2 nelze uzavřít");
        }
    }
}

}  // namespace

CompoundFile ReadCompoundFile(const std::string& path)
{
    // Declared first and so destroyed last: the handler stays in place while the libgsf objects
    // below are released.
    const QuietGsfLog quiet;
    GError* rawError = nullptr;
    GObjectPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), &rawError));
    GErrorPtr error(rawError);
    if (!input) {
        throw CompoundFileError(Describe(error.get(), "soubor nelze otevřít"));
    }
    // GLib expects an error location to be null on entry, and `error` already owns whatever the
    // first call left here.
    rawError = nullptr;
    GObjectPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &rawError));
    error.reset(rawError);
    if (!ole) {
        throw CompoundFileError("není to soubor OLE2 (" + Describe(error.get(), "neznámé uspořádání") + ")");
    }
    CompoundFile file;
    bool haveWorkbook = false;
    {
        Bytes workbook;
        file.others = ReadChildren(ole.get(), true, &workbook);
        // Emptiness is the test, so a workbook stream of zero length is refused just like an
        // absent one.
        haveWorkbook = !workbook.empty();
        file.workbook = std::move(workbook);
    }
    if (!haveWorkbook) {
        throw CompoundFileError("neobsahuje data sešitu Excel 97-2003 (\"Workbook\")");
    }
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.get()), file.classId.data());
    return file;
}

// A failure part way throws and leaves the bytes already written in `out`, so the caller has to
// discard that file.
void WriteCompoundFile(const CompoundFile& file, std::FILE* out)
{
    // The sink writes straight into `out` and leaves it open when closed.
    GObjectPtr<GsfOutput> sink(gsf_output_stdio_new_FILE("workbook", out, TRUE));
    if (!sink) {
        throw CompoundFileError("soubor OLE2 nelze založit");
    }
    {
        GObjectPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
        if (!ole) {
            throw CompoundFileError("soubor OLE2 nelze založit");
        }
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), file.classId.data());
        GObjectPtr<GsfOutput> workbook(gsf_outfile_new_child(ole.get(), "Workbook", FALSE));
        if (!workbook || !gsf_output_write(workbook.get(), file.workbook.size(), file.workbook.data()) ||
            !gsf_output_close(workbook.get())) {
            throw CompoundFileError("data sešitu nelze zapsat");
        }
        // The workbook has already been written at this point, so it comes first in the root
        // whatever its place was in the file read.
        WriteChildren(ole.get(), file.others);
        if (!gsf_output_close(GSF_OUTPUT(ole.get()))) {
            throw CompoundFileError("soubor OLE2 nelze dokončit");
        }
    }
    // Closing the container can close its sink too, so the sink is closed here only if it is still
    // open.
    if (!gsf_output_is_closed(sink.get()) && !gsf_output_close(sink.get())) {
        throw CompoundFileError("soubor OLE2 nelze dokončit");
    }
}

}  // namespace jizdomat::biff
