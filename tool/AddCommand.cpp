// Adds files as new entries, replacing the entries of the same name.
//
// Each file's data is appended first, and its namesakes are only marked once every file has
// had its turn: an add marks the entries of its name that came before it, so the same file
// twice keeps only the later copy, and a failed add never loses the old entry. The DIR file
// is then rewritten once, as a purge per file would have left it. The lines come after that
// commit, since each one reports an entry that is only there once the DIR file says so; a
// run stopped before it leaves the archive as it was.
#include <algorithm>

#include "ArchiveFormat.h"
#include "Commands.h"
#include "CommitRule.h"
#include "EntryNames.h"
#include "FileNames.h"
#include "FileWildcards.h"
#include "NameText.h"
#include "PathRules.h"

namespace tool {

namespace {

constexpr const char* kPairFile = "File belongs to the open archive";

// Whether `path` leads to a file of the held pair, however it is spelled. Asked only once
// an open has failed: Windows refuses to share the pair's files before their identity can
// be read from an open handle.
bool IsPairFileAt(TCommandContext& context, const std::string& path) {
  os::TTargetFacts facts;
  return context.System.InspectTarget(path, facts).Ok() && facts.Exists &&
         context.Archive.IsPairFile(facts.Identity);
}

[[noreturn]] void RefuseAsSource(const std::string& path) {
  os::RaiseFailure(os::TStatus(os::TOperation::Open, path, kPairFile, 0, os::TErrorKind::Invalid));
}

// Opens the source and appends it. The held pair is never a source: appending the IMG
// file to itself, or the DIR file to the IMG file, is never what a user meant.
void AddSource(TCommandContext& context, const std::string& path, const std::string& name) {
  std::unique_ptr<os::TFileStream> source;
  try {
    source = std::make_unique<os::TFileStream>(context.System, path,
                                               os::TFileStream::TMode::OpenReadShared);
  } catch (const os::Exception&) {
    if (IsPairFileAt(context, path))
      RefuseAsSource(path);
    throw;
  }
  if (context.Archive.IsPairFile(source->Identity()))
    RefuseAsSource(path);
  context.Archive.AddEntry(name, *source);
}

// What an add has done so far: its lines, which wait for the commit, and the names it
// appended with their table positions, whose namesakes the commit removes.
struct TAddRun {
  std::vector<TPendingLine> Lines;
  std::vector<std::string> AddedNames;
  std::vector<std::int32_t> AddedAt;
  std::int64_t Bytes = 0;  // what the last file added took in the IMG file
};

// Counts the entry just appended as the run's, and its bytes as done.
void Added(TCommandContext& context, const std::string& name, const std::string& shown,
           TAddRun& run) {
  const std::int32_t at = context.Archive.Table().EntryCount() - 1;
  run.AddedNames.push_back(name);
  run.AddedAt.push_back(at);
  run.Lines.push_back({"SUCCESS: Added To Archive: " + shown, std::nullopt});
  run.Bytes = archive::SectorsToBytes(context.Archive.Table().Entry(at).Size);
}

void AddFile(TCommandContext& context, const std::string& path, bool exact, TAddRun& run) {
  // The entry's name is the file's name as the code page spells it: a file whose name the
  // code page cannot hold exactly is refused, never stored under a look-alike.
  const std::string shown = FileNamePart(path);
  std::string name;
  const bool spelled = os::NameFromText(shown, name);
  if (!exact) {
    run.Lines.push_back({"ERROR: Cannot Add File: " + shown, TFailureCause{path, kNotWholeText}});
    return;
  }
  if (!context.System.IsFile(path)) {
    run.Lines.push_back({"ERROR: File Not Found: " + path, std::nullopt});
    return;
  }
  if (!spelled) {
    run.Lines.push_back({"ERROR: Cannot Add File: " + shown, TFailureCause{path, kNotInCodePage}});
    return;
  }
  if (const char* refusal = NewEntryNameRefusal(name, shown)) {
    run.Lines.push_back({"ERROR: Cannot Add File: " + shown, TFailureCause{path, refusal}});
    return;
  }
  std::optional<TFailureCause> failure = GuardedStep(path, [&] { AddSource(context, path, name); });
  if (failure) {
    run.Lines.push_back({"ERROR: Cannot Add File: " + shown, std::move(failure)});
    return;
  }
  Added(context, name, shown, run);
}

// Standard input, stored under the name --as gives by the rules of a file's name, read to
// its end a piece at a time.
void AddStandardInput(TCommandContext& context, TAddRun& run) {
  const std::string& shown = context.Options.As;
  const std::string subject = "--as=" + shown;
  std::string name;
  const char* refusal =
      os::NameFromText(shown, name) ? NewEntryNameRefusal(name, shown) : kNotInCodePage;
  if (refusal != nullptr) {
    run.Lines.push_back({"ERROR: Cannot Add File: " + shown, TFailureCause{subject, refusal}});
    return;
  }
  std::optional<TFailureCause> failure = GuardedStep("-", [&] {
    context.Archive.AddEntryFrom(name, [&](char* buffer, std::size_t count) {
      std::size_t done = 0;
      if (const os::TStatus status = context.System.ReadStdin(buffer, count, done); !status.Ok())
        os::RaiseFailure(status);
      return done;
    });
  });
  if (failure) {
    run.Lines.push_back({"ERROR: Cannot Add File: " + shown, std::move(failure)});
    return;
  }
  Added(context, name, shown, run);
}

}  // namespace

void RunAddCommand(TCommandContext& context) {
  context.ShowUsage = false;
  archive::TVYX3Archive& archive = context.Archive;
  TAddRun run;
  std::vector<TPendingLine>& lines = run.Lines;
  // The files of every argument are known before the first is added: how many there are
  // is what the progress line counts towards.
  const auto isPairFile = [&](const os::TFileIdentity& identity) {
    return archive.IsPairFile(identity);
  };
  std::vector<std::vector<std::string>> filesOf(context.Arguments.size());
  std::int64_t total = 0;
  for (std::size_t i = context.Mode.FirstName; i < context.Arguments.size(); ++i) {
    // Under --literal a `*` or `?` is part of the file's name, which no shell expands either.
    if (i != context.StandardInput)
      filesOf[i] = context.Options.Has(TOption::Literal)
                       ? std::vector<std::string>{context.Arguments[i].Text}
                       : FilesOfArgument(context.System, context.Arguments[i].Text, isPairFile);
    total += i == context.StandardInput ? 1 : static_cast<std::int64_t>(filesOf[i].size());
  }
  context.Out.BeginProgress(total, -1);
  const auto step = [&] {
    context.Out.Advance(1, run.Bytes);
    run.Bytes = 0;
  };
  for (std::size_t i = context.Mode.FirstName; i < context.Arguments.size(); ++i) {
    if (i == context.StandardInput) {
      AddStandardInput(context, run);
      step();
      continue;
    }
    const std::string& argument = context.Arguments[i].Text;
    if (filesOf[i].empty())
      lines.push_back({"ERROR: File Not Found: " + argument, std::nullopt});
    for (const std::string& path : filesOf[i]) {
      AddFile(context, path, context.Arguments[i].Exact, run);
      step();
    }
  }
  const std::vector<std::string>& addedNames = run.AddedNames;
  const std::vector<std::int32_t>& addedAt = run.AddedAt;
  const bool allowed = CommitIfAllowed(context, AnyError(lines), [&] {
    if (addedNames.empty())
      return;
    std::vector<archive::TLookup> lookups;
    lookups.reserve(addedNames.size());
    for (const std::string& name : addedNames)
      lookups.push_back({archive::TLookup::TKind::Name, name});
    const std::vector<std::vector<archive::TArchiveEntry>> found = archive.Table().Find(lookups);
    for (std::size_t i = 0; i < found.size(); ++i) {
      for (const archive::TArchiveEntry& entry : found[i]) {
        if (entry.Index < addedAt[i])
          archive.MarkDeleted(entry.Index);
      }
    }
    archive.PurgeDeleted();
  });
  context.Out.WritePending(lines);
  EndOfCommit(context, allowed);
}

}  // namespace tool
