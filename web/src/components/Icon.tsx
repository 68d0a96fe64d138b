// The page's pictograms: small drawings in the current text colour, so they
// follow the appearance, the selection and whatever tints their holder. They
// are hidden from assistive technology; the control that holds one carries
// the accessible name.
import type { ReactNode, SVGProps } from "react";

export type IconProps = Omit<SVGProps<SVGSVGElement>, "children"> & { size?: number };

/** The base of the line drawings: a 16 × 16 box scaled to `size`, round strokes 1.35 wide. */
export function Icon({ size = 16, children, ...rest }: IconProps & { children?: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.35}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {children}
    </svg>
  );
}

const filled = { fill: "currentColor", stroke: "none" } as const;

export const GridIcon = (props: IconProps) => (
  <Icon {...props}>
    <rect x="2" y="2" width="5" height="5" rx="1.3" />
    <rect x="9" y="2" width="5" height="5" rx="1.3" />
    <rect x="2" y="9" width="5" height="5" rx="1.3" />
    <rect x="9" y="9" width="5" height="5" rx="1.3" />
  </Icon>
);

export const SamplesIcon = (props: IconProps) => (
  <Icon {...props}>
    <rect x="2" y="3" width="12" height="4.5" rx="1.3" />
    <rect x="2" y="8.5" width="12" height="4.5" rx="1.3" />
  </Icon>
);

export const ListIcon = (props: IconProps) => (
  <Icon {...props}>
    <circle cx="3" cy="4" r="1" {...filled} />
    <circle cx="3" cy="8" r="1" {...filled} />
    <circle cx="3" cy="12" r="1" {...filled} />
    <path d="M6 4h8M6 8h8M6 12h8" />
  </Icon>
);

export const FilterIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M2 4h12M4.25 8h7.5M6.5 12h3" />
  </Icon>
);

export const InfoIcon = (props: IconProps) => (
  <Icon {...props}>
    <circle cx="8" cy="8" r="6.3" />
    <path d="M8 7.3v3.9" />
    <circle cx="8" cy="5" r="0.85" {...filled} />
  </Icon>
);

export const SearchIcon = (props: IconProps) => (
  <Icon {...props}>
    <circle cx="6.8" cy="6.8" r="4.5" />
    <path d="M10.1 10.1 14 14" />
  </Icon>
);

export const SidebarIcon = (props: IconProps) => (
  <Icon {...props}>
    <rect x="1.8" y="2.8" width="12.4" height="10.4" rx="2.2" />
    <path d="M6 2.8v10.4M3.5 5.6h1M3.5 7.6h1" />
  </Icon>
);

export const PersonIcon = (props: IconProps) => (
  <Icon {...props}>
    <circle cx="8" cy="8" r="6.3" />
    <circle cx="8" cy="6.4" r="2.1" />
    <path d="M4.3 12.3c.9-1.6 2.2-2.4 3.7-2.4s2.8.8 3.7 2.4" />
  </Icon>
);

export const GlobeIcon = (props: IconProps) => (
  <Icon {...props}>
    <circle cx="8" cy="8" r="6.3" />
    <path d="M1.7 8h12.6" />
    <ellipse cx="8" cy="8" rx="2.6" ry="6.3" />
  </Icon>
);

export const DownloadIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M8 2.2v7.6M5 6.9l3 3 3-3" />
    <path d="M2.5 10.5v1.7A1.8 1.8 0 0 0 4.3 14h7.4a1.8 1.8 0 0 0 1.8-1.8v-1.7" />
  </Icon>
);

export const StackIcon = (props: IconProps) => (
  <Icon {...props}>
    <rect x="5" y="5" width="9" height="9" rx="1.8" />
    <path d="M2 10V3.8A1.8 1.8 0 0 1 3.8 2H10" />
  </Icon>
);

export const GearIcon = (props: IconProps) => (
  <Icon {...props}>
    <circle cx="8" cy="8" r="2.1" />
    <circle cx="8" cy="8" r="4.6" />
    <path d="M12.6 8h1.6M11.25 11.25l1.13 1.13M8 12.6v1.6M4.75 11.25l-1.13 1.13M3.4 8H1.8M4.75 4.75 3.62 3.62M8 3.4V1.8M11.25 4.75l1.13-1.13" />
  </Icon>
);

export const FolderIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M2 4.5A1.5 1.5 0 0 1 3.5 3h2.7l1.5 1.6h4.8A1.5 1.5 0 0 1 14 6.1v5.4a1.5 1.5 0 0 1-1.5 1.5h-9A1.5 1.5 0 0 1 2 11.5z" />
    <path d="M2 6.4h12" />
  </Icon>
);

export const PlusIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M8 3v10M3 8h10" />
  </Icon>
);

export const ChevronLeftIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M10 3.5 5.5 8l4.5 4.5" />
  </Icon>
);

export const ChevronRightIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="m6 3.5 4.5 4.5L6 12.5" />
  </Icon>
);

export const LockIcon = (props: IconProps) => (
  <Icon {...props}>
    <rect x="3.5" y="7" width="9" height="7" rx="1.6" {...filled} />
    <path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2" />
  </Icon>
);

export const CheckIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="m3.2 8.4 3.3 3.2 6.3-7" />
  </Icon>
);

export const RefreshIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M13 8a5 5 0 0 0-8.9-3.1M3.6 2.4V5h2.6" />
    <path d="M3 8a5 5 0 0 0 8.9 3.1M12.4 13.6V11H9.8" />
  </Icon>
);

export const ExternalIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="m8 8 5.5-5.5M9.5 2.5h4v4" />
    <path d="M11.5 9.5V12a1.5 1.5 0 0 1-1.5 1.5H4A1.5 1.5 0 0 1 2.5 12V6A1.5 1.5 0 0 1 4 4.5h2.5" />
  </Icon>
);

/** The knobs are filled with the custom property --icon-fill (transparent when unset). */
export const SlidersIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M1.5 5h13M1.5 11h13" />
    <circle className="icon-knob" cx="5.5" cy="5" r="1.7" />
    <circle className="icon-knob" cx="10.5" cy="11" r="1.7" />
  </Icon>
);

// The two ends of the preview-size slider: a capital A in the system's
// interface font, not built on the line-drawing base.
const letterFont = "-apple-system, system-ui, sans-serif";

function LetterIcon({ box, letterSize, baseline, size, ...rest }: IconProps & { box: number; letterSize: number; baseline: number }) {
  return (
    <svg width={size} height={size} viewBox={`0 0 ${box} ${box}`} aria-hidden="true" focusable="false" {...rest}>
      <text x={box / 2} y={baseline} textAnchor="middle" fontSize={letterSize} fontFamily={letterFont} fill="currentColor">
        A
      </text>
    </svg>
  );
}

export const SmallLetterIcon = ({ size = 10, ...rest }: IconProps) => (
  <LetterIcon box={10} letterSize={9} baseline={8.5} size={size} {...rest} />
);

export const LargeLetterIcon = ({ size = 14, ...rest }: IconProps) => (
  <LetterIcon box={14} letterSize={13} baseline={12} size={size} {...rest} />
);

/** Every icon by name, for galleries and tests. */
export const icons = {
  GridIcon,
  SamplesIcon,
  ListIcon,
  FilterIcon,
  InfoIcon,
  SearchIcon,
  SidebarIcon,
  PersonIcon,
  GlobeIcon,
  DownloadIcon,
  StackIcon,
  GearIcon,
  FolderIcon,
  PlusIcon,
  ChevronLeftIcon,
  ChevronRightIcon,
  LockIcon,
  CheckIcon,
  RefreshIcon,
  ExternalIcon,
  SlidersIcon,
  SmallLetterIcon,
  LargeLetterIcon,
} as const;
