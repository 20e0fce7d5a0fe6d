#!/usr/bin/env python3
"""The pods of the Kubernetes manifest, as podman 4.3's `kube play` can run them.

`kube play` runs Pods and Deployments only, and knows no Secret volumes: each StatefulSet of the
manifest becomes the Pod its template describes, its Secret volume a folder of the host that holds
that Secret's files, and its image the one given. Its volume claims and emptyDir volumes become
folders of the pod's own under WORK_DIR, owned by the pod's user and fsGroup as Kubernetes would
give them: podman 4.3 makes an emptyDir a named volume of the machine ("data"), which every pod of
every run would share, and a "Memory" one no tmpfs. The pods share the test's network (podman's
--network host: they reach localnet on the loopback), so each pod's metrics port is moved up by its
place in the manifest, as separate pod networks would keep them apart. Everything else of the pod
(user, probes, resources, mounts, arguments) is kept as the manifest has it.

Each pod's name is its StatefulSet's with RUN appended ("quenlo-node-alpha-RUN"): podman's pods are
the machine's, so two runs at once must not share names.

usage: kube_pods.py MANIFEST IMAGE WORK_DIR RUN > pods.yaml
  (WORK_DIR/secrets/<secretName>/{session,passphrase}; the volumes go to WORK_DIR/volumes/<pod>/<name>)
"""
import os
import sys

import yaml


def own_folder(path, security):
    """A pod's volume folder, as its securityContext would have it: its user's, writable by fsGroup."""
    os.makedirs(path, exist_ok=True)
    user = security.get("runAsUser", 0)
    group = security.get("fsGroup", security.get("runAsGroup", 0))
    os.chown(path, user, group)
    os.chmod(path, 0o2770)
    return {"path": path, "type": "Directory"}


def main() -> int:
    manifest, image, work, run = sys.argv[1:5]
    pods = []
    with open(manifest, encoding="utf-8") as f:
        for doc in yaml.safe_load_all(f):
            if not doc or doc.get("kind") != "StatefulSet":
                continue
            name = f"{doc['metadata']['name']}-{run}"
            template = doc["spec"]["template"]
            pod_spec = dict(template["spec"])
            pod_spec["restartPolicy"] = "Never"
            security = pod_spec.get("securityContext", {})
            for container in pod_spec["containers"]:
                container["image"] = image
                args = container.get("args", [])
                if "--metrics-port" in args:
                    at = args.index("--metrics-port") + 1
                    args[at] = str(int(args[at]) + len(pods))
            volumes = []
            for volume in pod_spec.get("volumes", []):
                if "secret" in volume:
                    volumes.append({"name": volume["name"],
                                    "hostPath": {"path": f"{work}/secrets/{volume['secret']['secretName']}", "type": "Directory"}})
                elif "emptyDir" in volume:
                    volumes.append({"name": volume["name"], "hostPath": own_folder(f"{work}/volumes/{name}/{volume['name']}", security)})
                else:
                    volumes.append(volume)
            for claim in doc["spec"].get("volumeClaimTemplates", []):
                claimed = claim["metadata"]["name"]
                volumes.append({"name": claimed, "hostPath": own_folder(f"{work}/volumes/{name}/{claimed}", security)})
            pod_spec["volumes"] = volumes
            pods.append({"apiVersion": "v1", "kind": "Pod",
                         "metadata": {"name": name, "labels": template["metadata"].get("labels", {})},
                         "spec": pod_spec})
    if not pods:
        print("kube_pods.py: no StatefulSet in the manifest", file=sys.stderr)
        return 1
    yaml.safe_dump_all(pods, sys.stdout, sort_keys=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
