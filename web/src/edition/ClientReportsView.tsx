// Font report: a CSV of your fonts, or of one collection, written to a file
// chosen in the save dialog.
import { useState } from "react";
import { errorText, exportReport } from "../bridge";
import type { EditionRenderArgs } from "../main/edition";
import { chosenReportCollection, exportedText, proposedReportFileName, reportFontIds } from "../model/edition/reports";
import { SettingsRow } from "../settings/controls";
import { chooseSavePath } from "../settings/shellOps";
import { EditionViewFrame } from "./EditionViewFrame";

export function ClientReportsView({ snapshot, toast }: Pick<EditionRenderArgs, "snapshot" | "toast">) {
  const [choice, setChoice] = useState("all");
  const collection = chosenReportCollection(choice, snapshot.collections);

  const exportCsv = async () => {
    const ids = reportFontIds(collection);
    // An empty list would ask for every face: an empty collection exports nothing.
    if ("empty" in ids) {
      toast(ids.empty, "info");
      return;
    }
    let path: string | null;
    try {
      path = await chooseSavePath({
        title: "Export Font Report",
        defaultPath: proposedReportFileName(collection),
        filters: [{ name: "CSV", extensions: ["csv"] }],
      });
    } catch {
      return; // a failing dialog is not reported
    }
    if (!path) return;
    try {
      toast(exportedText(await exportReport(ids.ids, path)), "success");
    } catch (failure) {
      toast(errorText(failure), "error");
    }
  };

  return (
    <EditionViewFrame>
      <div className="settings-group">
        <SettingsRow label="Fonts">
          <select className="select ed-select" aria-label="Fonts" value={collection ? choice : "all"} onChange={(e) => setChoice(e.target.value)}>
            <option value="all">All my fonts</option>
            {snapshot.collections.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </select>
        </SettingsRow>
      </div>
      <p className="secondary ed-note">Family, style, weight, whether it is variable, and the license text found in the font.</p>
      <div className="ed-actions">
        <button type="button" className="push-button primary" onClick={() => void exportCsv()}>
          Export CSV…
        </button>
      </div>
    </EditionViewFrame>
  );
}
