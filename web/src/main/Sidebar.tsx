// The left column: every section the window can show, the add buttons, the
// in-place collection name field, the drop targets for dragged faces and the
// library's footer.
import { memo, useEffect, useRef, useState, type DragEvent, type KeyboardEvent, type MouseEvent, type ReactNode } from "react";
import {
  DownloadIcon,
  FolderIcon,
  GearIcon,
  GlobeIcon,
  GridIcon,
  PersonIcon,
  PlusIcon,
  SidebarIcon,
  StackIcon,
  type IconProps,
} from "../components/Icon";
import type { Collection, LibrarySummary, SmartCollection } from "../model/types";
import { fontsDragType, readDropPayload } from "../model/main/drop";
import { builtInSmartCollections, folderName, footerText, sectionKey, type Section } from "../model/main/sections";
import { shortcuts, withShortcut } from "../model/main/shortcuts";
import { useEdition } from "./edition";

export interface SidebarProps {
  section: Section;
  collections: readonly Collection[];
  smartCollections: readonly SmartCollection[];
  folders: readonly string[];
  summary: LibrarySummary;
  scanning: boolean;
  googleInstalledCount: number;
  renamingId: string | null;
  onSelect: (section: Section) => void;
  onCreateCollection: () => void;
  onRenameDone: (id: string, text: string | null) => void;
  onCollectionMenu: (collection: Collection) => void;
  onDropFonts: (collectionId: string, ids: string[]) => void;
  onCreateSmartCollection: () => void;
  onSmartCollectionMenu: (smart: SmartCollection) => void;
  onAddFolder: () => void;
  onFolderMenu: (path: string) => void;
  onToggleSidebar: () => void;
}

interface SidebarItemProps {
  label: string;
  icon: ReactNode;
  selected: boolean;
  onClick: () => void;
  badge?: number;
  title?: string;
  tertiary?: boolean;
  onContextMenu?: () => void;
  onDropFonts?: (ids: string[]) => void;
}

function carriesFonts(e: DragEvent): boolean {
  return Array.from(e.dataTransfer.types).includes(fontsDragType);
}

function SidebarItem({ label, icon, selected, onClick, badge, title, tertiary, onContextMenu, onDropFonts }: SidebarItemProps) {
  const [drop, setDrop] = useState(false);
  const dropHandlers = onDropFonts
    ? {
        onDragEnter: (e: DragEvent) => {
          if (!carriesFonts(e)) return;
          e.preventDefault();
          setDrop(true);
        },
        onDragOver: (e: DragEvent) => {
          if (!carriesFonts(e)) return;
          e.preventDefault();
          e.dataTransfer.dropEffect = "copy";
          if (!drop) setDrop(true);
        },
        onDragLeave: (e: DragEvent) => {
          if (e.currentTarget.contains(e.relatedTarget as Node | null)) return;
          setDrop(false);
        },
        onDrop: (e: DragEvent) => {
          setDrop(false);
          if (!carriesFonts(e)) return;
          e.preventDefault();
          const ids = readDropPayload(e.dataTransfer.getData(fontsDragType));
          if (ids) onDropFonts(ids);
        },
      }
    : {};
  return (
    <button
      type="button"
      className={tertiary ? "sidebar-item mw-sidebar-placeholder" : "sidebar-item"}
      data-selected={selected}
      data-drop={drop || undefined}
      aria-current={selected ? "page" : undefined}
      title={title}
      onClick={onClick}
      onContextMenu={
        onContextMenu
          ? (e: MouseEvent) => {
              e.preventDefault();
              onContextMenu();
            }
          : undefined
      }
      {...dropHandlers}
    >
      <span className="sidebar-icon mw-sidebar-icon">{icon}</span>
      <span className="mw-sidebar-label">{label}</span>
      {badge ? <span className="mw-sidebar-badge">{badge}</span> : null}
    </button>
  );
}

function SidebarHeading({ text, action, first }: { text: string; action?: { label: string; onClick: () => void }; first?: boolean }) {
  return (
    <div className="sidebar-heading" role="heading" aria-level={3} data-first={first || undefined}>
      <span>{text}</span>
      {action ? (
        <button type="button" title={action.label} aria-label={action.label} onClick={action.onClick}>
          <PlusIcon size={14} />
        </button>
      ) : null}
    </div>
  );
}

/**
 * The in-place name field. It keeps its own text, so a redraw of the window
 * while the user types (an activation answer arriving, say) neither resets
 * the text nor takes the focus away; every key stays in the field.
 */
function CollectionNameField({ initial, onDone }: { initial: string; onDone: (text: string | null) => void }) {
  const [text, setText] = useState(initial);
  const reported = useRef(false);
  const input = useRef<HTMLInputElement>(null);
  const done = useRef(onDone);
  done.current = onDone;
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const report = (value: string | null) => {
    if (reported.current) return;
    reported.current = true;
    done.current(value);
  };
  return (
    <div className="sidebar-item mw-rename" data-selected="true">
      <span className="sidebar-icon mw-sidebar-icon">
        <StackIcon />
      </span>
      <input
        ref={input}
        className="mw-rename-field"
        aria-label="Collection name"
        value={text}
        spellCheck={false}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e: KeyboardEvent<HTMLInputElement>) => {
          e.stopPropagation();
          if (e.key === "Enter") report(e.currentTarget.value);
          else if (e.key === "Escape") report(null);
        }}
        onKeyUp={(e) => e.stopPropagation()}
        onBlur={(e) => report(e.currentTarget.value)}
      />
    </div>
  );
}

const icon = (Draw: (p: IconProps) => ReactNode) => <Draw />;

export const Sidebar = memo(function Sidebar(p: SidebarProps) {
  const edition = useEdition();
  const current = sectionKey(p.section);
  const row = (section: Section) => ({
    selected: sectionKey(section) === current,
    onClick: () => p.onSelect(section),
  });
  const footer = footerText(p.summary);
  const items = edition.sidebarItems ?? [];
  return (
    <aside className="sidebar-panel mw-sidebar" aria-label="Sidebar">
      <div className="mw-sidebar-top" data-drag-region>
        <button
          type="button"
          className="glass-button mw-round mw-sidebar-hide"
          title={withShortcut("Hide Sidebar", shortcuts.sidebar)}
          aria-label="Hide sidebar"
          onClick={p.onToggleSidebar}
        >
          <SidebarIcon size={17} />
        </button>
      </div>
      <nav className="mw-sidebar-nav scroll-area" aria-label="Library">
        <SidebarHeading text="Fonts" first />
        <SidebarItem label="All Fonts" icon={icon(GridIcon)} {...row({ kind: "all" })} />
        <SidebarItem label="My Fonts" icon={icon(PersonIcon)} {...row({ kind: "mine" })} />
        <SidebarHeading text="Google Fonts" />
        <SidebarItem label="Browse Catalog" icon={icon(GlobeIcon)} {...row({ kind: "google" })} />
        <SidebarItem
          label="Installed"
          icon={icon(DownloadIcon)}
          badge={p.googleInstalledCount || undefined}
          {...row({ kind: "google-installed" })}
        />
        {items.length > 0 ? (
          <>
            {edition.sidebarHeading ? <SidebarHeading text={edition.sidebarHeading} /> : null}
            {items.map((item) => (
              <SidebarItem key={item.id} label={item.label} icon={icon(item.icon)} {...row({ kind: "ext", id: item.id })} />
            ))}
          </>
        ) : null}
        <SidebarHeading text="Collections" action={{ label: "New Collection", onClick: p.onCreateCollection }} />
        {p.collections.map((c) =>
          p.renamingId === c.id ? (
            <CollectionNameField key={c.id} initial={c.name} onDone={(text) => p.onRenameDone(c.id, text)} />
          ) : (
            <SidebarItem
              key={c.id}
              label={c.name}
              icon={icon(StackIcon)}
              badge={c.font_ids.length || undefined}
              onContextMenu={() => p.onCollectionMenu(c)}
              onDropFonts={(ids) => p.onDropFonts(c.id, ids)}
              {...row({ kind: "collection", id: c.id })}
            />
          ),
        )}
        {p.collections.length === 0 ? (
          <SidebarItem label="New Collection" icon={icon(PlusIcon)} tertiary selected={false} onClick={p.onCreateCollection} />
        ) : null}
        <SidebarHeading
          text="Smart Collections"
          action={{ label: "New Smart Collection…", onClick: p.onCreateSmartCollection }}
        />
        {builtInSmartCollections.map((b) => (
          <SidebarItem key={b.id} label={b.label} icon={icon(GearIcon)} {...row({ kind: "smart", id: b.id })} />
        ))}
        {p.smartCollections.map((s) => (
          <SidebarItem
            key={s.id}
            label={s.name}
            icon={icon(GearIcon)}
            onContextMenu={() => p.onSmartCollectionMenu(s)}
            {...row({ kind: "smart-custom", id: s.id })}
          />
        ))}
        {edition.watchedFolders ? (
          <>
            <SidebarHeading text="Folders" action={{ label: "Add Folder…", onClick: p.onAddFolder }} />
            {p.folders.map((path) => (
              <SidebarItem
                key={path}
                label={folderName(path)}
                title={path}
                icon={icon(FolderIcon)}
                onContextMenu={() => p.onFolderMenu(path)}
                {...row({ kind: "folder", path })}
              />
            ))}
            {p.folders.length === 0 ? (
              <SidebarItem label="Watch a Folder…" icon={icon(PlusIcon)} tertiary selected={false} onClick={p.onAddFolder} />
            ) : null}
          </>
        ) : null}
      </nav>
      <div className="mw-sidebar-footer secondary" data-testid="library-counts" title={p.scanning ? undefined : footer.title}>
        {p.scanning ? (
          <>
            <span className="spinner" /> Updating library…
          </>
        ) : (
          footer.text
        )}
      </div>
    </aside>
  );
});
