// Adds files as new entries, replacing the entries of the same name.
//
// Each file's data is appended first, and its namesakes are only marked once every file has
// had its turn: an add marks the entries of its name that came before it, so the same file
// twice keeps only the later copy, and a failed add never loses the old entry. The DIR file
// is then rewritten once, as a purge per file would have left it. The lines come after that
// commit, since each one reports an entry that is only there once the DIR file says so; a
// run stopped before it leaves the archive as it was.
#include "Commands.h"
#include "EntryNames.h"
#include "FileNames.h"

namespace {

constexpr const char* kPairFile = "File belongs to the open archive";

// Why a file's name cannot name an entry, or nullptr when it can. A stored name is cut to
// 24 bytes and read back trimmed: a name that would come back as another is refused, or
// two long names that share their start would replace each other.
const char* NameRefusal(const std::string& name) {
  if (StoredNameText(name) == name)
    return nullptr;
  return name.size() > NameLength ? "Name is longer than 24 bytes"
                                  : "Name begins or ends with a blank or a control character";
}

// Whether `path` leads to a file of the held pair, however it is spelled. Asked only once
// an open has failed: Windows refuses to share the pair's files before their identity can
// be read from an open handle.
bool IsPairFileAt(TCommandContext& context, const std::string& path) {
  os::TTargetFacts facts;
  return context.System.InspectTarget(path, facts).Ok() && facts.Exists &&
         context.Archive.IsPairFile(facts.Identity);
}

// Opens the source and appends it. The held pair is never a source: appending the IMG
// file to itself, or the DIR file to the IMG file, is never what a user meant.
void AddSource(TCommandContext& context, const std::string& path, const std::string& name) {
  std::unique_ptr<TFileStream> source;
  try {
    source =
        std::make_unique<TFileStream>(context.System, path, TFileStream::TMode::OpenReadShared);
  } catch (const Exception&) {
    if (IsPairFileAt(context, path))
      throw EFOpenError(os::TStatus("add", path, kPairFile, 0));
    throw;
  }
  if (context.Archive.IsPairFile(source->Identity()))
    throw EFOpenError(os::TStatus("add", path, kPairFile, 0));
  context.Archive.AddEntry(name, *source);
}

struct TAddLine {
  std::string Text;
  std::optional<TFailureCause> Cause;
};

}  // namespace

void RunAddCommand(TCommandContext& context) {
  context.ShowUsage = false;
  TVYX3Archive& archive = context.Archive;
  std::vector<TAddLine> lines;
  std::vector<std::string> addedNames;
  std::vector<std::int32_t> addedAt;
  for (std::size_t i = 2; i < context.Arguments.size(); ++i) {
    const std::string& path = context.Arguments[i].Text;
    const std::string name = FileNamePart(path);
    if (!context.Arguments[i].Exact) {
      lines.push_back({"ERROR: Cannot Add File: " + name, TFailureCause{path, kNotInCodePage}});
      continue;
    }
    if (!context.System.IsFile(path)) {
      lines.push_back({"ERROR: File Not Found: " + path, std::nullopt});
      continue;
    }
    if (const char* refusal = NameRefusal(name)) {
      lines.push_back({"ERROR: Cannot Add File: " + name, TFailureCause{path, refusal}});
      continue;
    }
    std::optional<TFailureCause> failure =
        GuardedStep(path, [&] { AddSource(context, path, name); });
    if (failure) {
      lines.push_back({"ERROR: Cannot Add File: " + name, std::move(failure)});
      continue;
    }
    addedNames.push_back(name);
    addedAt.push_back(archive.EntryCount() - 1);
    lines.push_back({"SUCCESS: Added To Archive: " + name, std::nullopt});
  }
  if (!addedNames.empty()) {
    const std::vector<std::string_view> names(addedNames.begin(), addedNames.end());
    const std::vector<std::vector<std::int32_t>> found = archive.FindByNames(names);
    for (std::size_t i = 0; i < found.size(); ++i) {
      for (std::int32_t position : found[i]) {
        if (position < addedAt[i])
          archive.MarkDeleted(position);
      }
    }
    archive.PurgeDeleted();
  }
  for (const TAddLine& line : lines) {
    if (line.Cause)
      context.Out.WriteFailure(line.Text, *line.Cause);
    else
      context.Out.WriteLine(line.Text);
  }
}
