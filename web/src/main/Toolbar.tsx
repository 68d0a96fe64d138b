// The title area and control strip over the top of the working area.
import { memo, useEffect, useState, type RefObject } from "react";
import {
  FilterIcon,
  GridIcon,
  InfoIcon,
  LargeLetterIcon,
  ListIcon,
  RefreshIcon,
  SamplesIcon,
  SearchIcon,
  SidebarIcon,
  SmallLetterIcon,
  type IconProps,
} from "../components/Icon";
import type { ReactNode } from "react";
import { shortcuts, withShortcut } from "../model/main/shortcuts";

export const viewModes: { id: "grid" | "strips" | "list"; label: string; icon: (p: IconProps) => ReactNode }[] = [
  { id: "grid", label: withShortcut("Grid", shortcuts.grid), icon: GridIcon },
  { id: "strips", label: withShortcut("Samples", shortcuts.samples), icon: SamplesIcon },
  { id: "list", label: withShortcut("List", shortcuts.list), icon: ListIcon },
];

export interface ToolbarProps {
  title: string;
  subtitle: string;
  sidebarOpen: boolean;
  onToggleSidebar: () => void;
  viewMode: string;
  onViewMode: (id: string) => void;
  size: number;
  onSize: (n: number) => void;
  inspectorOpen: boolean;
  onToggleInspector: () => void;
  query: string;
  onQuery: (text: string) => void;
  searchRef: RefObject<HTMLInputElement | null>;
  onFilterMenu: () => void;
  filtersActive: boolean;
  onRefresh: () => void;
  refreshing: boolean;
  refreshLabel: string;
}

function useWideViewport(): boolean {
  const query = "(min-width: 1000px)";
  const [wide, setWide] = useState(() => window.matchMedia(query).matches);
  useEffect(() => {
    const list = window.matchMedia(query);
    const update = () => setWide(list.matches);
    list.addEventListener("change", update);
    update();
    return () => list.removeEventListener("change", update);
  }, []);
  return wide;
}

export const Toolbar = memo(function Toolbar(p: ToolbarProps) {
  const wide = useWideViewport();
  const shownMode = viewModes.some((m) => m.id === p.viewMode) ? p.viewMode : "list";
  return (
    <header className="mw-toolbar">
      <div className="toolbar-edge mw-toolbar-edge" data-drag-region />
      <div className="mw-toolbar-row" data-drag-region data-sidebar-open={p.sidebarOpen}>
        {!p.sidebarOpen ? (
          <span className="glass-capsule mw-capsule">
            <button
              type="button"
              className="glass-button mw-show-sidebar"
              title={withShortcut("Show Sidebar", shortcuts.sidebar)}
              aria-label="Show sidebar"
              onClick={p.onToggleSidebar}
            >
              <SidebarIcon size={17} />
            </button>
          </span>
        ) : null}
        <div className="mw-title" data-drag-region>
          <div className="mw-title-main" data-drag-region>
            {p.title}
          </div>
          <div className="mw-title-sub secondary" data-drag-region>
            {p.subtitle}
          </div>
        </div>
        <span className="glass-capsule mw-capsule">
          <button
            type="button"
            className="glass-button"
            title="Filter"
            aria-label="Filter"
            data-tint={p.filtersActive}
            onClick={p.onFilterMenu}
          >
            <FilterIcon size={17} />
          </button>
        </span>
        <div className="glass-capsule mw-segments" role="radiogroup" aria-label="View">
          {viewModes.map((m) => (
            <button
              key={m.id}
              type="button"
              role="radio"
              className="segment"
              aria-checked={shownMode === m.id}
              data-on={shownMode === m.id}
              title={m.label}
              aria-label={m.label}
              onClick={() => p.onViewMode(m.id)}
            >
              <m.icon size={16} />
            </button>
          ))}
        </div>
        {wide ? (
          <label className="glass-capsule mw-size">
            <SmallLetterIcon className="secondary" />
            <input
              type="range"
              className="mac-range mw-size-range"
              min={0}
              max={100}
              step={1}
              value={p.size}
              aria-label="Preview size"
              style={{ ["--fill" as string]: `${p.size}%` }}
              onChange={(e) => p.onSize(Number(e.target.value))}
            />
            <LargeLetterIcon className="secondary" />
          </label>
        ) : null}
        <span className="glass-capsule mw-capsule">
          <button
            type="button"
            className="glass-button"
            title={withShortcut("Show Info", shortcuts.info)}
            aria-label="Toggle info panel"
            aria-pressed={p.inspectorOpen}
            data-on={p.inspectorOpen}
            onClick={p.onToggleInspector}
          >
            <InfoIcon size={17} />
          </button>
        </span>
        <span className="glass-capsule mw-capsule">
          <button
            type="button"
            className="glass-button"
            title={p.refreshLabel}
            aria-label={p.refreshLabel}
            disabled={p.refreshing}
            onClick={p.onRefresh}
          >
            {p.refreshing ? <span className="spinner" /> : <RefreshIcon size={16} />}
          </button>
        </span>
        <label className="glass-capsule mw-search">
          <SearchIcon size={15} className="secondary" />
          <input
            ref={p.searchRef}
            type="search"
            aria-label="Search fonts"
            placeholder="Search"
            value={p.query}
            spellCheck={false}
            onChange={(e) => p.onQuery(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Escape") {
                p.onQuery("");
                e.currentTarget.blur();
              }
            }}
          />
        </label>
      </div>
    </header>
  );
});
