// This program's edition record: the "Vaq" sidebar items with their views
// and watched folders bound to the two watched-folder commands.
import { addWatchedFolder, removeWatchedFolder } from "../bridge";
import { DownloadIcon, SlidersIcon, StackIcon } from "../components/Icon";
import type { EditionExtension } from "../main/edition";
import { ClientReportsView } from "./ClientReportsView";
import { SmartRulesView } from "./SmartRulesView";
import { WebExportView } from "./WebExportView";

export const vaqExtension: EditionExtension = {
  sidebarHeading: "Vaq",
  sidebarItems: [
    {
      id: "vaq-web-export",
      label: "Web Export",
      icon: DownloadIcon,
      subtitle: "@font-face CSS and Tailwind config",
      render: (args) => <WebExportView {...args} />,
    },
    {
      id: "vaq-smart-rules",
      label: "Smart Rules",
      icon: SlidersIcon,
      subtitle: "Bulk deactivation with preview",
      render: (args) => <SmartRulesView {...args} />,
    },
    {
      id: "vaq-reports",
      label: "Client Reports",
      icon: StackIcon,
      subtitle: "CSV export with licenses",
      render: (args) => <ClientReportsView {...args} />,
    },
  ],
  watchedFolders: {
    add: (path) => addWatchedFolder(path),
    remove: (path) => removeWatchedFolder(path),
  },
};
