// The connected Bluetooth devices under the tool tiles, with their battery where they tell it.
import {
  Bluetooth,
  Gamepad2,
  Headphones,
  Keyboard,
  Laptop,
  Mouse,
  Phone,
  Speaker,
  Watch,
  type LucideIcon,
} from "lucide-react";
import type { BluetoothDevice } from "./island_types";

const DEVICE_ICONS: Record<string, LucideIcon> = {
  headphones: Headphones,
  speaker: Speaker,
  keyboard: Keyboard,
  mouse: Mouse,
  gamepad: Gamepad2,
  phone: Phone,
  computer: Laptop,
  watch: Watch,
};

export function DeviceList({ devices }: { devices: BluetoothDevice[] }) {
  return (
    <div className="devices">
      {devices.map((device) => {
        const Icon = Object.hasOwn(DEVICE_ICONS, device.kind) ? DEVICE_ICONS[device.kind] : Bluetooth;
        return (
          <div key={device.id} className="device" title={device.name}>
            <Icon size={14} />
            <span className="device-name">{device.name}</span>
            {device.battery !== null && (
              <span className="device-battery">
                <span className={`gauge${device.battery <= 20 ? " low" : ""}`}>
                  <span className="gauge-fill" style={{ width: `${Math.min(100, Math.max(0, device.battery))}%` }} />
                </span>
                {device.battery}%
              </span>
            )}
          </div>
        );
      })}
    </div>
  );
}
